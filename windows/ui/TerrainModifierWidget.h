#pragma once
// The modeless "Terrain Modifier" window over its model: the type list, radius, intensity and density edits
// and the "Collapse Decoration" box, each change stored into the controller's settings at once. Enter,
// Escape and the close box hide it; the window goes when the controller deletes its model.

#include <QDialog>

#include "windows/TerrainDlg.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace bh::ui {

class TerrainModifierWidget : public QDialog, public TerrainModifierDlg::View {
public:
    TerrainModifierWidget(TerrainModifierDlg& model, QWidget* parent);
    ~TerrainModifierWidget() override;
    void ModelChanged() override;
    void ModelGone() override;

    QComboBox* TypeList() const { return type; }
    QLineEdit* RadiusEdit() const { return radius; }
    QLineEdit* IntensityEdit() const { return intensity; }
    QLineEdit* DensityEdit() const { return density; }
    QCheckBox* CollapseBox() const { return collapse; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Refresh();

    TerrainModifierDlg* model;
    QComboBox* type;
    QLineEdit* radius;
    QLineEdit* intensity;
    QLineEdit* density;
    QCheckBox* collapse;
};

// Makes the terrain modifier window's opener show this window over `main_window`.
void RegisterTerrainModifierWindow(QWidget* main_window);

}  // namespace bh::ui
