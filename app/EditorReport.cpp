/*
 * Takes a snapshot of the running editor as two files: the back buffer's raw pixels and a text
 * with one keyword and its values per line. Write copies the pixels under a short read-only lock,
 * then gathers the text from the controller, the scene and Qt's visible windows, and passes both
 * to WriteFile. The text goes last and carries the sequence number, so a reader that sees a new
 * number finds pixels of the same report beside it. Positions taken from Qt are scaled from
 * logical to device pixels, the unit of the back buffer.
 */
#include "app/EditorReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include "objects/Brush.h"
#include "platform/sw/SwSurface.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/ViewInfo.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Returns true once the new bytes stand under the final name; on a failure an earlier file of that
// name stays as it was.
bool WriteFile(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first in the test so that the handle is released after a short write too;
    // buffered bytes may reach the disk only here, so its result counts as well.
    if (std::fclose(file) != 0 || !written) return false;
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// "<kind> <name> x y w h" of a widget in device pixels of the screen; blanks in names become underscores.
std::string WidgetLine(const char* kind, QString name, const QWidget& widget)
{
    // At a ratio of 1.5 a logical x of 101 becomes 151.5 and is written as 152.
    const qreal dpr = widget.devicePixelRatioF();
    const QPoint at = widget.mapToGlobal(QPoint(0, 0));
    // A blank inside a name would shift the fields after it for a reader that splits at blanks.
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    char line[256];
    std::snprintf(line, sizeof(line), "%s %s %ld %ld %ld %ld\n", kind, name.toLatin1().constData(),
                  std::lround(at.x() * dpr), std::lround(at.y() * dpr), std::lround(widget.width() * dpr),
                  std::lround(widget.height() * dpr));
    return line;
}

// The tool window and the terrain modifier window when they are shown, with their named controls and their
// buttons by their texts.
std::string ToolWindowLines()
{
    std::string text;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (top->objectName() != QStringLiteral("Console") && top->objectName() != QStringLiteral("TerrainModifier"))
            continue;
        text += WidgetLine("window", top->objectName(), *top);
        for (QWidget* child : top->findChildren<QWidget*>()) {
            if (!child->isVisible()) continue;
            // A button without text falls through to the next branch and is listed by its object
            // name, if it has one.
            if (auto* button = qobject_cast<QAbstractButton*>(child); button && !button->text().isEmpty())
                text += WidgetLine("control", button->text(), *button);
            else if (!child->objectName().isEmpty() && !child->objectName().startsWith(QStringLiteral("qt_")))
                text += WidgetLine("control", child->objectName(), *child);
        }
    }
    return text;
}

}  // namespace

void EditorReport::Write()
{
    GxSurface* back = gxiGetBackBuffer();
    // Leaving here or at a failed lock writes nothing and does not use up a sequence number.
    if (!theInterface || !back) return;
    bh::sw::SwSurfaceDesc desc{};
    if (back->Lock(nullptr, &desc, bh::sw::SW_LOCK_WAIT | bh::sw::SW_LOCK_READONLY) != bh::sw::SW_OK) return;
    std::string pixels;
    pixels.reserve(size_t(back->Width()) * back->Height() * 4);
    // Rows are copied singly because the pitch may exceed the width times 4; in the file row y
    // starts at y * width * 4.
    for (uint32_t y = 0; y < back->Height(); ++y)
        pixels.append(reinterpret_cast<const char*>(desc.bits + size_t(y) * size_t(desc.pitch)),
                      size_t(back->Width()) * 4);
    back->Unlock(nullptr);

    const qreal dpr = window->devicePixelRatioF();
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    std::string text;
    char line[256];
    // The number is raised before it is printed, so the first report is 1.
    std::snprintf(line, sizeof(line), "sequence %d\nscreen %u %u\norigin %ld %ld\nactive %lu\nfull %d\ngrid %d\n",
                  ++sequence, back->Width(), back->Height(), std::lround(origin.x() * dpr),
                  std::lround(origin.y() * dpr), theInterface->active_view, int(theInterface->full_view),
                  theInterface->grid_size);
    text += line;
    if (world) {
        std::snprintf(line, sizeof(line), "counts %d %d %d\n", world->brush_count, world->entity_count,
                      int(theInterface->project_file_need_save));
        text += line;
    }
    for (unsigned long v = 0; v < 4; ++v) {
        const VIEWINFO* info = CInterface::GetViewInfo(v);
        ViewWindow* view_window = CInterface::GetViewWindow(v);
        // A skipped view leaves a gap; the others keep their own index.
        if (!info || !view_window) continue;
        const RECT r = view_window->GetWindowRect();
        std::snprintf(line, sizeof(line), "view %lu %d %d %d %d %d %d %d %d\n", v, r.left, r.top, r.right, r.bottom,
                      info->view_position.x, info->view_position.y, info->zoom_in, info->zoom_out);
        text += line;
    }
    if (world) {
        std::snprintf(line, sizeof(line), "state %u\nundo %d\nbrushes %d\n", theInterface->editor_state,
                      world->undo_buffer.GetActionCount(), world->brush_count);
        text += line;
        // At most 64 boxes are listed; the "brushes" line above gives the full number.
        for (int i = 0; i < world->brush_count && i < 64; ++i) {
            const _D3DVECTOR* b = world->brush[i]->GetBBox();
            // Corners 7 and 1 are opposite: in a box ordered (0,64,64), (64,64,64) ... (0,0,0)
            // they are the lowest and the highest.
            std::snprintf(line, sizeof(line), "brush %d %g %g %g %g %g %g\n", i, double(b[7].x), double(b[7].y),
                          double(b[7].z), double(b[1].x), double(b[1].y), double(b[1].z));
            text += line;
        }
        // Each terrain segment with the sum of its grid's heights, so that painting shows.
        for (int i = 0; i < world->brush_count; ++i) {
            const Brush* b = world->brush[i];
            if (b->type != BRUSH_TERRAIN || b->surface_vertices.empty()) continue;
            double heights = 0.0;
            for (const _D3DVECTOR& p : b->surface_vertices[0]) heights += double(p.y);
            std::snprintf(line, sizeof(line), "terrain %d %.6f\n", i, heights);
            text += line;
        }
        // The selected brushes by index, and whether the controller shows the selection box.
        text += "selection " + std::to_string(int(theInterface->selection_box_active)) + " " +
                std::to_string(world->brush_selection.GetItemCount());
        for (int k = 0; k < world->brush_selection.GetItemCount(); ++k)
            text += " " + std::to_string(world->brush_selection.GetItem(k));
        text += "\n";
        // The selected brushes with the material of their first surface ("-" for none).
        for (int k = 0; k < world->brush_selection.GetItemCount(); ++k) {
            const int i = world->brush_selection.GetItem(k);
            if (i < 0 || i >= world->brush_count) continue;
            const Brush* b = world->brush[i];
            // Index 0 stands for no material, also for a brush without surfaces.
            const int index = b->surface_count > 0 && !b->surface_texture.empty() ? b->surface_texture[0].index : 0;
            const bool named = index > 0 && index < world->GetMaterialCount();
            std::snprintf(line, sizeof(line), "material %d %s\n", i, named ? world->GetMaterialName(index) : "-");
            text += line;
        }
    }
    text += ToolWindowLines();
    // If the pixels fail, the old text stays, so no new sequence number appears beside old pixels.
    if (!WriteFile(report_path + ".bgra", pixels)) return;
    WriteFile(report_path, text);
}
