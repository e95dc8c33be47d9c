/*
 * Builds a Qt dialog over each supported dialog model and runs it modally. RunToolDialog asks
 * CreateToolDialog for the window; that picks a builder by the model's dynamic type, and the
 * builder fills a FormDialog from the model's fields. The dialogs keep references to the model, so
 * it must outlive them. Most input goes back to the model in accept_rule when OK is pressed, while
 * brush properties, the browse buttons and the file picker change the model as the user works.
 * RegisterToolDialogs ties the dialog names to this path.
 */
#include "windows/ui/ToolDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/qt/QtDialogHost.h"
#include "windows/BrushPropertiesDlg.h"
#include "windows/DlgSpecialSelection.h"
#include "windows/PrefabDlg.h"
#include "windows/SmallDialogs.h"
#include "windows/TerrainDlg.h"
#include "windows/ui/PageText.h"

#include <functional>
#include <memory>
#include <string>

namespace bh::ui {

namespace {

// An edit that says when it gets the focus.
class FocusEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Run at each focus gain; may stay empty. The owner sets it after construction, since the
    // constructors are QLineEdit's own.
    std::function<void()> on_focus;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        // The hook goes before the base handler, so QLineEdit takes the focus with the read-only
        // state the hook leaves behind.
        if (on_focus) on_focus();
        QLineEdit::focusInEvent(event);
    }
};

// A dialog with a form and OK and Cancel; `accept` (when given) decides whether OK closes it.
class FormDialog : public QDialog {
public:
    // Creates the buttons but does not lay them out: rows and groups added by the builder come
    // first, and Finish puts the buttons below them. A builder that leaves out Finish gets a
    // dialog whose buttons have no place in the layout.
    FormDialog(const char* caption, QWidget* parent, const char* ok_text = "OK", bool with_cancel = true)
        : QDialog(parent)
    {
        setWindowTitle(QString::fromLatin1(caption));
        outer = new QVBoxLayout(this);
        form = new QFormLayout;
        outer->addLayout(form);
        buttons = new QDialogButtonBox(this);
        ok = buttons->addButton(QString::fromLatin1(ok_text), QDialogButtonBox::AcceptRole);
        // Enter in a line edit presses this button, so it goes through accept_rule like a click.
        ok->setDefault(true);
        if (with_cancel) buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
        // The rule is looked up when OK is pressed, not here, so builders can set it after
        // construction. Without a rule OK simply closes the dialog; a rule that returns false
        // keeps it open with the user's input intact.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            if (!accept_rule || accept_rule()) accept();
        });
        // Cancel skips accept_rule, so input that only the rule would copy never reaches the
        // model.
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    }
    // Called once the form is filled: the buttons go last.
    void Finish() { outer->addWidget(buttons); }
    // Appends a labelled row to the form; the returned edit belongs to the dialog. A max_length of
    // 0 leaves Qt's default limit in place.
    QLineEdit* AddEdit(const char* label, const std::string& text, int max_length = 0)
    {
        auto* edit = new QLineEdit(PageText(text), this);
        if (max_length > 0) edit->setMaxLength(max_length);
        form->addRow(QString::fromLatin1(label), edit);
        return edit;
    }

    // Holds the form first; builders insert at index 0 to get above the form, or append before
    // Finish to get between the form and the buttons.
    QVBoxLayout* outer;
    QFormLayout* form;
    QDialogButtonBox* buttons;
    QPushButton* ok;
    // Copies the input to the model and says whether the dialog may close. It runs again at each
    // OK, so it must bear being repeated after a refusal.
    std::function<bool()> accept_rule;
};

QDialog* SavePrefabWindow(SavePrefabDlg& m, QWidget* parent)
{
    auto* d = new FormDialog("Save Prefab", parent);
    QLineEdit* name = d->AddEdit("Name:", m.name, int(SavePrefabDlg::MAX_NAME));
    QLineEdit* desc = d->AddEdit("Description:", m.desc, int(SavePrefabDlg::MAX_DESCRIPTION));
    // The edits are captured as plain pointers: they are children of the dialog that also holds
    // this rule, so they are there whenever OK can be pressed.
    d->accept_rule = [&m, name, desc] {
        m.name = PageBytes(name->text());
        m.desc = PageBytes(desc->text());
        return true;
    };
    d->Finish();
    return d;
}

// A dialog of one edit for the text `field`; on OK the text goes back into `field` and `rule` (when given)
// decides whether the dialog closes.
FormDialog* OneEditWindow(const char* caption, const char* label, std::string& field, int max_length, QWidget* parent,
                          std::function<bool()> rule = {})
{
    // The field is used by reference until the dialog is gone, so it has to be a member of the
    // model and not a temporary.
    auto* d = new FormDialog(caption, parent);
    QLineEdit* edit = d->AddEdit(label, field, max_length);
    edit->selectAll();
    edit->setFocus();
    d->accept_rule = [&field, edit, rule] {
        // The field is written before the rule runs, because the rule takes no argument and checks
        // the model's own text. After a refusal the field holds the refused text until the next
        // OK.
        field = PageBytes(edit->text());
        return !rule || rule();
    };
    d->Finish();
    return d;
}

// Cancel and Escape both end in rejected, which empties the name; the caller can then tell from
// the model alone that no folder was named.
QDialog* DirectoryWindow(DirectoryDlg& m, QWidget* parent)
{
    FormDialog* d = OneEditWindow("Directory Name", "Name:", m.directory_name, int(DirectoryDlg::MAX_NAME), parent);
    QObject::connect(d, &QDialog::rejected, d, [&m] { m.directory_name.clear(); });
    return d;
}

QDialog* TerrainWindow(TerrainDlg& m, QWidget* parent)
{
    auto* d = new FormDialog("Terrain Generation", parent, "Generate");
    auto* map_row = new QHBoxLayout;
    auto* map = new QLineEdit(PageText(m.m_heightmap), d);
    // The path changes only through the browse button, so accept_rule has no need to read this
    // edit back.
    map->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("..."), d);
    map_row->addWidget(map, 1);
    map_row->addWidget(browse);
    d->form->addRow(QStringLiteral("Height Map:"), map_row);
    // Makes a number edit that is not yet in a layout. The object name lets the edit be found
    // among the dialog's children, as the labels are separate widgets.
    auto number_edit = [d](int value, const char* name) {
        auto* edit = new QLineEdit(QString::number(value), d);
        edit->setMaxLength(8);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    auto* size = new QGroupBox(QStringLiteral("Terrain Size"), d);
    auto* size_form = new QFormLayout(size);
    QLineEdit* x = number_edit(m.m_size_x, "SizeX");
    QLineEdit* y = number_edit(m.m_size_y, "SizeY");
    QLineEdit* z = number_edit(m.m_size_z, "SizeZ");
    size_form->addRow(QStringLiteral("X:"), x);
    size_form->addRow(QStringLiteral("Y:"), y);
    size_form->addRow(QStringLiteral("Z:"), z);
    d->form->addRow(size);
    // The two segment counts side by side: X by Y.
    auto* segmentation = new QGroupBox(QStringLiteral("Terrain Segmentation"), d);
    auto* segment_row = new QHBoxLayout(segmentation);
    QLineEdit* sx = number_edit(m.m_seg_x, "SegmentsX");
    QLineEdit* sy = number_edit(m.m_seg_y, "SegmentsY");
    segment_row->addWidget(sx);
    segment_row->addWidget(new QLabel(QStringLiteral("x"), segmentation));
    segment_row->addWidget(sy);
    d->form->addRow(segmentation);
    QLineEdit* detail = d->AddEdit("Terrain Detail:", std::to_string(m.m_detail), 8);
    detail->setObjectName(QStringLiteral("Detail"));
    // The model's browse handler stores the chosen path itself, and the edit is then refreshed
    // from it. The path is thus in the model before OK, and Cancel does not put the old one back.
    QObject::connect(browse, &QPushButton::clicked, d, [&m, map] {
        m.OnHeightmapbrowse();
        map->setText(PageText(m.m_heightmap));
    });
    d->accept_rule = [&m, x, y, z, sx, sy, detail] {
        auto read = [](QLineEdit* e) {
            bool ok = false;
            // The whole trimmed text must be an integer: " 64 " gives 64, while "12a", "1.5" and
            // an empty edit give 0. With eight characters at most the value cannot overflow an
            // int.
            const int v = e->text().trimmed().toInt(&ok);
            return ok ? v : 0;  // no number: 0, which the checks refuse
        };
        // All six numbers are stored before OnOK, which takes no arguments and judges the model's
        // fields. When it refuses, the dialog stays open with the typed text unchanged.
        m.m_size_x = read(x), m.m_size_y = read(y), m.m_size_z = read(z);
        m.m_seg_x = read(sx), m.m_seg_y = read(sy), m.m_detail = read(detail);
        return m.OnOK();
    };
    d->Finish();
    return d;
}

QDialog* BrushPropertiesWindow(BrushPropertiesDlg& m, QWidget* parent)
{
    // Must come before the widgets are made: the check states, field texts and read-only marks are
    // read from the model below.
    m.OnInitDialog();
    auto* d = new FormDialog("Brush Properties", parent);
    auto* flags = new QGroupBox(QStringLiteral("Flags"), d);
    auto* flag_grid = new QGridLayout(flags);
    // Shared because the click handlers need the list after this function has returned; the last
    // handler to go frees the list, while the boxes themselves belong to the dialog.
    auto boxes = std::make_shared<std::vector<QCheckBox*>>();
    for (int b = 0; b < BRUSH_PROPERTY_FLAG_COUNT; b++) {
        auto* box = new QCheckBox(QString::fromLatin1(brush_property_names[b]), flags);
        box->setTristate(true);
        // Fills columns of ten from top to bottom: flag 13 goes to row 3 of column 1.
        flag_grid->addWidget(box, b % 10, b / 10);
        boxes->push_back(box);
    }
    // Shows the model's state in every box, not just the clicked one, so a click that changes
    // other flags too is displayed correctly.
    auto show_boxes = [&m, boxes] {
        for (int b = 0; b < BRUSH_PROPERTY_FLAG_COUNT; b++) {
            const QSignalBlocker quiet((*boxes)[size_t(b)]);
            // State 1 is checked and 2 is partly checked; any other value shows as unchecked.
            const int s = m.check_state[b];
            (*boxes)[size_t(b)]->setCheckState(s == 1 ? Qt::Checked : s == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        }
    };
    show_boxes();
    for (int b = 0; b < BRUSH_PROPERTY_FLAG_COUNT; b++)
        QObject::connect((*boxes)[size_t(b)], &QCheckBox::clicked, d, [&m, b, show_boxes] {
            // Qt has already moved the box to its own next state by the time clicked arrives. The
            // model decides the real state, and show_boxes then overwrites what Qt did.
            m.OnCheckClick(b);
            show_boxes();
        });
    d->outer->addWidget(flags);

    // Indexed by BrushPropertiesDlg::Field, so the order here must follow that enum.
    static const char* const labels[BrushPropertiesDlg::FIELD_COUNT] = {"Name:",
                                                                        "Energy:",
                                                                        "Weight:",
                                                                        "Death\nparticle:",
                                                                        "Elasticity:",
                                                                        "Static Friction:",
                                                                        "Dynamic Friction:",
                                                                        "Touch Damage",
                                                                        "Collision Damage",
                                                                        "Rotation Factor",
                                                                        "Time Scale"};
    for (int f = 0; f < BrushPropertiesDlg::FIELD_COUNT; f++) {
        auto* edit = new FocusEdit(PageText(m.field_text[f]), d);
        edit->setReadOnly(m.read_only[f]);
        if (f == BrushPropertiesDlg::FIELD_DEATHPART) {
            auto* row = new QHBoxLayout;
            auto* browse = new QPushButton(QStringLiteral("..."), d);
            row->addWidget(edit, 1);
            row->addWidget(browse);
            d->form->addRow(QString::fromLatin1(labels[f]), row);
            // The model puts the chosen particle into its field text, and the edit then shows it.
            // Nothing needs to be sent back to the model from here.
            QObject::connect(browse, &QPushButton::clicked, d, [&m, edit] {
                m.OnDeathpartbrowse();
                const QSignalBlocker quiet(edit);
                edit->setText(PageText(m.field_text[BrushPropertiesDlg::FIELD_DEATHPART]));
            });
        } else {
            d->form->addRow(QString::fromLatin1(labels[f]), edit);
        }
        // A differing field becomes editable when it gets the focus.
        edit->on_focus = [&m, f, edit] {
            // The model hears of the focus before the edit is unlocked. This happens at every
            // focus gain, also for fields that were editable from the start.
            m.OnEditSetfocus(BrushPropertiesDlg::Field(f));
            edit->setReadOnly(false);
        };
        // textEdited comes from the user's typing and not from setText, so text shown from the
        // model is not reported back as a change. Each keystroke updates the model at once,
        // without waiting for OK.
        QObject::connect(edit, &QLineEdit::textEdited, d, [&m, f](const QString& text) {
            m.OnChangeField(BrushPropertiesDlg::Field(f), PageBytes(text));
        });
    }
    auto* action = new QComboBox(d);
    for (const char* name : brush_link_action_names) action->addItem(QString::fromLatin1(name));
    // The item index is the action id, so brush_link_action_names must stay in id order. The
    // activated signal used below comes only from the user's choice, not from this call.
    action->setCurrentIndex(m.link_action_id);
    QObject::connect(action, &QComboBox::activated, d, [&m](int index) { m.OnSelchangeDeathlinkaction(index); });
    d->form->addRow(QStringLiteral("On Death Link Action"), action);
    // Nothing is copied here: the handlers above have kept the model up to date, so OnOK can judge
    // it directly.
    d->accept_rule = [&m] { return m.OnOK(); };
    d->Finish();
    return d;
}

QDialog* SpecialSelectionWindow(DlgSpecialSelection& m, QWidget* parent)
{
    auto* d = new FormDialog("Advanced brush selection", parent);
    auto* grid = new QGridLayout;
    auto boxes = std::make_shared<std::vector<QCheckBox*>>();
    for (int b = 0; b < DlgSpecialSelection::FLAG_COUNT; b++) {
        // This window writes the player clip box in lower case; the others share the properties' names.
        const char* label = b == 1 ? "Player clip" : brush_property_names[b];
        auto* box = new QCheckBox(QString::fromLatin1(label), d);
        box->setChecked(m.flags[b]);
        // Columns of eleven: flag 10 ends column 0 and flag 11 starts column 1.
        grid->addWidget(box, b % 11, b / 11);
        boxes->push_back(box);
    }
    auto* touch = new QCheckBox(QStringLiteral("Has touch dmg."), d);
    auto* coll = new QCheckBox(QStringLiteral("Has collision dmg."), d);
    // These two take rows 9 and 10 of column 1. Flag 20 would also land on row 9 there (20 % 11 =
    // 9), so the places are free only while FLAG_COUNT is at most 20.
    grid->addWidget(touch, 9, 1);
    grid->addWidget(coll, 10, 1);
    // The form already sits at index 0 of the outer layout; inserting there moves it down and puts
    // the boxes above the name.
    d->outer->insertLayout(0, grid);
    QLineEdit* name = d->AddEdit("Name:", m.m_name);
    d->accept_rule = [&m, boxes, touch, coll, name] {
        for (int b = 0; b < DlgSpecialSelection::FLAG_COUNT; b++) m.flags[b] = (*boxes)[size_t(b)]->isChecked();
        m.m_touchdmg = touch->isChecked();
        m.m_coldmg = coll->isChecked();
        m.m_name = PageBytes(name->text());
        return true;
    };
    d->Finish();
    return d;
}

QDialog* SpecialEntSelectionWindow(DlgSpecialEntSelection& m, QWidget* parent)
{
    auto* d = new FormDialog("Advanced entity selection", parent);
    auto* types = new QComboBox(d);
    for (const std::string& t : m.m_enttypes) types->addItem(PageText(t));
    // The choice is an index into m_enttypes, and the items are added in that order. An index of
    // -1 selects no type, and currentIndex gives -1 back on OK if none is chosen.
    types->setCurrentIndex(m.type_choice);
    d->form->addRow(QStringLiteral("Type:"), types);
    QLineEdit* name = d->AddEdit("Name:", m.m_entname, 255);
    d->form->addRow(new QLabel(QStringLiteral("The parameter name does not have to be given."), d));
    QLineEdit* param = d->AddEdit("Param:", m.m_entparam, 255);
    QLineEdit* value = d->AddEdit("Value:", m.m_entval, 255);
    d->form->addRow(new QLabel(QStringLiteral("Script has reference of object name:"), d));
    QLineEdit* ref = d->AddEdit("Name:", m.m_entref, 255);
    d->accept_rule = [&m, types, name, param, value, ref] {
        m.type_choice = types->currentIndex();
        m.m_entname = PageBytes(name->text());
        m.m_entparam = PageBytes(param->text());
        m.m_entval = PageBytes(value->text());
        m.m_entref = PageBytes(ref->text());
        return true;
    };
    d->Finish();
    return d;
}

QDialog* FilePickerWindow(MyFileDialog& m, QWidget* parent)
{
    // Prepares the folders, files and starting choice that the panes below are filled from.
    m.OnInitDialog();
    auto* d = new FormDialog("Choose a file", parent);
    auto* tree = new QTreeWidget(d);
    tree->setHeaderHidden(true);
    auto* files = new QListWidget(d);
    auto* panes = new QHBoxLayout;
    panes->addWidget(tree, 1);
    panes->addWidget(files, 1);
    d->outer->insertLayout(0, panes, 1);
    d->outer->insertWidget(1, new QLabel(QStringLiteral("[D] File on disk   [L] File in file system   "
                                                        "[DL] File in file system and on disk"),
                                         d));
    d->resize(640, 420);
    const QIcon folder = d->style()->standardIcon(QStyle::SP_DirIcon);
    std::vector<QTreeWidgetItem*> items;
    // A child item is created under items[f.parent], so a parent must come before its children in
    // m.dirs. A negative parent marks a top-level folder.
    for (size_t k = 0; k < m.dirs.size(); k++) {
        const MyFileDialog::Folder& f = m.dirs[k];
        auto* item = f.parent < 0 ? new QTreeWidgetItem(tree, QStringList{PageText(f.name)})
                                  : new QTreeWidgetItem(items[size_t(f.parent)], QStringList{PageText(f.name)});
        item->setIcon(0, folder);
        // The index into m.dirs travels with the item, because a tree item's row counts only among
        // its siblings.
        item->setData(0, Qt::UserRole, int(k));
        items.push_back(item);
    }
    // Rebuilds the list in the order of m.files, without sorting, so that a row number is also the
    // index SelectFile expects.
    auto fill = [&m, files] {
        files->clear();
        for (const MyFileDialog::File& f : m.files) {
            const char* mark = f.mark == MyFileDialog::MARK_DISK_AND_LIBRARY ? "[DL] "
                               : f.mark == MyFileDialog::MARK_LIBRARY_ONLY   ? "[L] "
                                                                             : "[D] ";
            files->addItem(QString::fromLatin1(mark) + PageText(f.name));
        }
    };
    // OK starts disabled and follows the model's ok_enabled only once a folder or file selection
    // changes.
    d->ok->setEnabled(false);
    // The starting folder is selected before the signals are connected, so SelectFolder is not
    // called for it; the list shows the files the model already holds.
    if (m.chosen_folder >= 0) {
        tree->setCurrentItem(items[size_t(m.chosen_folder)]);
        fill();
    }
    QObject::connect(tree, &QTreeWidget::currentItemChanged, d, [&m, fill, d](QTreeWidgetItem* item) {
        // With no current item the model gets -1. The list is refilled after the model has
        // switched folder, and ok_enabled is read last because clearing the list can change the
        // current row and so call SelectFile.
        m.SelectFolder(item ? item->data(0, Qt::UserRole).toInt() : -1);
        fill();
        d->ok->setEnabled(m.ok_enabled);
    });
    QObject::connect(files, &QListWidget::currentRowChanged, d, [&m, d](int row) {
        // The row is -1 when the list has no current file.
        m.SelectFile(row);
        d->ok->setEnabled(m.ok_enabled);
    });
    QObject::connect(files, &QListWidget::itemDoubleClicked, d, [d] {
        // A double click goes through the OK button, so it obeys the same enabled state and the
        // same accept_rule.
        if (d->ok->isEnabled()) d->ok->click();
    });
    d->accept_rule = [&m] { return m.OnOK(); };
    d->Finish();
    return d;
}

}  // namespace

// Tries the model types one after another; the first match wins, so a model class derived from
// another one listed here would have to be tested before its base.
QDialog* CreateToolDialog(DialogModel& model, QWidget* parent)
{
    if (auto* m = dynamic_cast<SavePrefabDlg*>(&model)) return SavePrefabWindow(*m, parent);
    if (auto* m = dynamic_cast<DirectoryDlg*>(&model)) return DirectoryWindow(*m, parent);
    if (auto* m = dynamic_cast<DlgGetName*>(&model))
        return OneEditWindow("Name", m->input_title.empty() ? "Name:" : m->input_title.c_str(), m->new_name, 1023,
                             parent);
    // The only one-edit prompt with a rule: OnOK runs after m_segments has received the text and
    // can keep the dialog open.
    if (auto* m = dynamic_cast<DlgSegments*>(&model))
        return OneEditWindow("Segments", "Segments:", m->m_segments, 8, parent, [m] { return m->OnOK(); });
    if (auto* m = dynamic_cast<DlgRotAngle*>(&model))
        return OneEditWindow("Rot.angle", "Angle:", m->m_rotang, 8, parent);
    if (auto* m = dynamic_cast<TerrainDlg*>(&model)) return TerrainWindow(*m, parent);
    if (auto* m = dynamic_cast<BrushPropertiesDlg*>(&model)) return BrushPropertiesWindow(*m, parent);
    if (auto* m = dynamic_cast<DlgSpecialSelection*>(&model)) return SpecialSelectionWindow(*m, parent);
    if (auto* m = dynamic_cast<DlgSpecialEntSelection*>(&model)) return SpecialEntSelectionWindow(*m, parent);
    if (auto* m = dynamic_cast<MyFileDialog*>(&model)) return FilePickerWindow(*m, parent);
    return nullptr;
}

bool RunToolDialog(DialogModel& model, QWidget* parent, int& answer)
{
    // Owned here, so the dialog is deleted on return instead of staying with its parent until that
    // is destroyed.
    std::unique_ptr<QDialog> dialog(CreateToolDialog(model, parent));
    if (!dialog) return false;
    answer = dialog->exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    return true;
}

void RegisterToolDialogs()
{
    // One handler serves all the names, as CreateToolDialog finds the window from the model's
    // type. A new dialog therefore needs both an entry here and a branch there.
    for (const char* name : {"SavePrefabDlg", "DirectoryDlg", "DlgGetName", "DlgSegments", "DlgRotAngle", "TerrainDlg",
                             "BrushPropertiesDlg", "DlgSpecialSelection", "DlgSpecialEntSelection", "MyFileDialog"})
        qt::RegisterModalWindow(name, [](DialogModel& model, QWidget* parent) {
            // Stands as the answer when RunToolDialog finds no window for the model and leaves the
            // variable untouched.
            int answer = IDCANCEL;
            RunToolDialog(model, parent, answer);
            return answer;
        });
}

}  // namespace bh::ui
