/*
 * Shows a FileDialogModel as a modal Qt dialog and writes the answer back into it. RunFileDialog
 * first turns the model's filter, extension, folder and path into dialog settings, and once the
 * user accepts, SystemPath converts the chosen file for the model. The model's path changes only
 * when the result is IDOK.
 */
#include "platform/qt/QtFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include "platform/Paths.h"

namespace bh::qt {

namespace {

// "Description(*.a)|*.a|Other|*.b||" as Qt's name filters.
QStringList NameFilters(const std::string& filter)
{
    QStringList parts = QString::fromLatin1(filter.c_str()).split('|');
    QStringList filters;
    // Parts are taken in pairs, and the empty pair left by the closing "||" is skipped.
    // "Maps|*.a;*.b||" gives the one filter "Maps (*.a *.b)", because Qt separates patterns with
    // spaces.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty()) filters << parts[i] + " (" + parts[i + 1].replace(';', ' ') + ")";
    return filters;
}

// The system path of a chosen file: relative with backslashes inside the working directory.
std::string SystemPath(const QString& chosen)
{
    const QString relative = QDir::current().relativeFilePath(chosen);
    // A file outside the working directory keeps its full path with forward slashes.
    if (relative.startsWith("..") || QDir::isAbsolutePath(relative)) return chosen.toLatin1().toStdString();
    return QString(relative).replace('/', '\\').toLatin1().toStdString();
}

}  // namespace

int RunFileDialog(FileDialogModel& model, QWidget* parent)
{
    QFileDialog dialog(parent, QString::fromLatin1(model.title.c_str()));
    // Qt's own dialog: the same on every desktop and under a bare X server.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !model.overwrite_prompt);
    dialog.setAcceptMode(model.is_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(model.is_open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(NameFilters(model.filter));
    QString suffix = QString::fromLatin1(model.default_extension.c_str());
    // Qt wants the bare extension, so "*.txt" becomes "txt".
    if (suffix.startsWith("*.")) suffix = suffix.mid(2);
    dialog.setDefaultSuffix(suffix);
    const std::string folder = bh::ResolvePath(model.initial_folder);
    if (bh::IsDirectory(folder)) dialog.setDirectory(QDir(QString::fromLatin1(folder.c_str())).absolutePath());
    // Must follow setDirectory: an absolute path moves the dialog to its own folder.
    if (!model.path.empty()) dialog.selectFile(QString::fromLatin1(model.path.c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
    model.path = SystemPath(dialog.selectedFiles().first());
    return IDOK;
}

}  // namespace bh::qt
