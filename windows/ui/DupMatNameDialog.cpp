/*
 * Builds a modal dialog from a DupMatName model, one pair of rows per slot, and copies the
 * controls back only when it is accepted. Slot 0 is the material and takes its choices from
 * mat_dirs; the later slots are its maps and share tex_dirs. Text crosses between model and
 * controls as Latin-1, one byte for each character.
 */
#include "windows/ui/DupMatNameDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "platform/DialogHost.h"
#include "windows/DupMatName.h"

#include <string>
#include <vector>

namespace bh::ui {

namespace {

constexpr int FIELD_MAX = 256;  // characters read from each control

struct SlotLabels {
    const char* directory;
    const char* name;
};
// Indexed by slot, so the rows must keep the order of the model's new_dirs and new_names.
constexpr SlotLabels LABELS[DupMatName::SLOTS] = {
    {"Directory of duplicated material:", "Name of duplicated material:"},
    {"Directory of duplicated diffuse map:", "Name of duplicated diffused map:"},
    {"Directory of duplicated bump map:", "Name of duplicated bump map:"},
    {"Directory of duplicated gloss map:", "Name of duplicated gloss map:"},
    {"Directory of duplicated reflection map:", "Name of duplicated reflection map:"},
};

QString Latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::string FromField(const QString& text)
{
    return text.left(FIELD_MAX).toLatin1().toStdString();
}

}  // namespace

int RunDupMatNameDialog(DupMatName& model, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("DupMatName"));
    dialog.setWindowTitle(QStringLiteral("Duplicated material name"));
    auto* grid = new QGridLayout(&dialog);
    QComboBox* lists[DupMatName::SLOTS] = {};
    QLineEdit* names[DupMatName::SLOTS] = {};
    for (int slot = 0; slot < DupMatName::SLOTS; ++slot) {
        const std::vector<std::string>& dirs = slot == 0 ? model.mat_dirs : model.tex_dirs;
        lists[slot] = new QComboBox(&dialog);
        lists[slot]->setObjectName(QStringLiteral("Directory%1").arg(slot));
        for (const std::string& dir : dirs) lists[slot]->addItem(Latin1(dir));
        // MatchFixedString ignores case, so a directory stored in other letter case is still
        // found. When nothing matches, the first entry is chosen, or none (-1) if the list is
        // empty.
        const int chosen = lists[slot]->findText(Latin1(model.new_dirs[slot]), Qt::MatchFixedString);
        lists[slot]->setCurrentIndex(chosen >= 0 ? chosen : (dirs.empty() ? -1 : 0));
        names[slot] = new QLineEdit(Latin1(model.new_names[slot]), &dialog);
        names[slot]->setObjectName(QStringLiteral("Name%1").arg(slot));
        names[slot]->setMaxLength(FIELD_MAX);
        // The material's own fields can always be edited; those of the maps only while
        // maps_enabled is set.
        const bool enabled = slot == 0 || model.maps_enabled;
        lists[slot]->setEnabled(enabled);
        names[slot]->setEnabled(enabled);
        // Each slot fills two grid rows: slot 2 has its directory in row 4 and its name in row 5.
        // The buttons follow in row SLOTS * 2.
        grid->addWidget(new QLabel(QString::fromLatin1(LABELS[slot].directory), &dialog), slot * 2, 0);
        grid->addWidget(lists[slot], slot * 2, 1);
        grid->addWidget(new QLabel(QString::fromLatin1(LABELS[slot].name), &dialog), slot * 2 + 1, 0);
        grid->addWidget(names[slot], slot * 2 + 1, 1);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    grid->addWidget(buttons, DupMatName::SLOTS * 2, 0, 1, 2);
    names[0]->setFocus();
    names[0]->selectAll();
    // Leaving before the copy below is what keeps the model untouched on Cancel.
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    for (int slot = 0; slot < DupMatName::SLOTS; ++slot) {
        // Disabled map fields are written back too, with the text they showed.
        model.new_dirs[slot] = FromField(lists[slot]->currentText());
        model.new_names[slot] = FromField(names[slot]->text());
    }
    return IDOK;
}

}  // namespace bh::ui
