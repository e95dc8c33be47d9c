// The controller's opening of the Tracks window.
#include "shell/Interface.h"

#include "platform/DialogHost.h"
#include "windows/TrackDlg.h"

void CInterface::OnTrackEdit()
{
    CTrackDlg tracks;
    tracks.m_track_name = m_last_track_name;
    // Its OK button applies the fields without closing: the window ends through Cancel.
    if (DoModal(tracks) != IDOK) m_last_track_name = tracks.m_track_name;
}
