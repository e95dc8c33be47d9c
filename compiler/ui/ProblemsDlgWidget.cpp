/*
 * Builds a window that lists the problems of a compile as a tree, and the host that opens it on
 * request. The constructor copies the model, turns its flat list of lines into nested tree items
 * and stores the line index in each item. A double-click reads that index back and hands it to the
 * window's own copy of the model. The host keeps only a weak pointer to the newest window, since
 * windows delete themselves on closing.
 */
#include "compiler/ui/ProblemsDlgWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bh::ui {

namespace {

// 132 x 374 dialog units of the system font, in pixels.
constexpr int WINDOW_WIDTH = 198;
// The factors are 6/4 across and 13/8 down: 132 * 6 / 4 = 198, and 374 * 13 / 8 = 607.75, rounded
// to 608.
constexpr int WINDOW_HEIGHT = 608;

}  // namespace

ProblemsDlgWidget::ProblemsDlgWidget(const DlgCompProblems& model) : QWidget(nullptr, Qt::Dialog), problems(model)
{
    // Closing deletes the object, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(DlgCompProblems::CAPTION));
    resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    auto* shortcuts = new QLabel(QString::fromLatin1(DlgCompProblems::SHORTCUTS), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(ok);
    layout->addLayout(top);
    layout->addWidget(tree, 1);
    layout->addWidget(shortcuts);

    const std::vector<DlgCompProblems::Item>& lines = problems.GetItems();
    for (size_t i = 0; i < lines.size(); i++) {
        // Only lines before i have an item yet. A negative or later parent index puts the line at
        // the top level instead of reading past the end of items.
        const int parent = lines[i].parent;
        // Parents come before their children in the model.
        QTreeWidgetItem* item = parent >= 0 && static_cast<size_t>(parent) < i
                                    ? new QTreeWidgetItem(items[static_cast<size_t>(parent)])
                                    : new QTreeWidgetItem(tree);
        item->setText(0, QString::fromLatin1(lines[i].text.c_str()));
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        // Pushed for every line, so items[i] stays the item of line i, which ItemOf and the parent
        // lookup rely on.
        items.push_back(item);
    }
    tree->expandAll();
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (item) problems.OnDblclkProblemlist(item->data(0, Qt::UserRole).toInt());
    });
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
}

QTreeWidgetItem* ProblemsDlgWidget::ItemOf(int line) const
{
    return line >= 0 && static_cast<size_t>(line) < items.size() ? items[static_cast<size_t>(line)] : nullptr;
}

QtProblemsHost::QtProblemsHost() : previous(InstallProblemsHost(this)) {}

QtProblemsHost::~QtProblemsHost()
{
    InstallProblemsHost(previous);
}

void QtProblemsHost::ShowProblemsWindow(const DlgCompProblems& dlg)
{
    auto* window = new ProblemsDlgWidget(dlg);
    window->show();
    // A QPointer turns null when the window deletes itself, so LastWindow never returns a dangling
    // pointer.
    last = window;
}

ProblemsDlgWidget* QtProblemsHost::LastWindow() const
{
    return last.data();
}

}  // namespace bh::ui
