// Reads a VRML 2.0 file with Coin's reader (an outside implementation of the format) and prints what it
// found: the number of face sets, the points of their coordinates and the entries of their index lists.
// Built only where Coin is installed; the export test compares its output. Exit 1 when Coin refuses the file.

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPath.h>
#include <Inventor/VRMLnodes/SoVRMLCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    SoDB::init();
    SoInput in;
    if (!in.openFile(argv[1])) return 1;
    SoSeparator* root = SoDB::readAll(&in);
    if (root == nullptr) return 1;
    root->ref();
    // The face sets are the geometry fields of the shapes (a field, so a search finds the shapes).
    SoSearchAction search;
    search.setType(SoVRMLShape::getClassTypeId());
    search.setInterest(SoSearchAction::ALL);
    search.apply(root);
    const SoPathList& found = search.getPaths();
    int faces = 0, points = 0, indices = 0;
    for (int i = 0; i < found.getLength(); i++) {
        SoNode* shape = found[i]->getTail();
        if (!shape->isOfType(SoVRMLShape::getClassTypeId())) continue;
        SoNode* geometry = static_cast<SoVRMLShape*>(shape)->geometry.getValue();
        if (geometry == nullptr || !geometry->isOfType(SoVRMLIndexedFaceSet::getClassTypeId())) continue;
        auto* set = static_cast<SoVRMLIndexedFaceSet*>(geometry);
        faces++;
        indices += set->coordIndex.getNum();
        SoNode* coordinates = set->coord.getValue();
        if (coordinates != nullptr && coordinates->isOfType(SoVRMLCoordinate::getClassTypeId()))
            points += static_cast<SoVRMLCoordinate*>(coordinates)->point.getNum();
    }
    std::printf("faces %d\npoints %d\nindices %d\n", faces, points, indices);
    root->unref();
    return 0;
}
