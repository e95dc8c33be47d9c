#pragma once
// The texts of the tool windows' widgets: the system's texts are Latin-1 bytes.

#include <QLineEdit>
#include <QListWidget>
#include <QString>

#include <string>
#include <vector>

namespace bh::ui {

inline QString PageText(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

inline std::string PageBytes(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Sets an edit's text only when it differs, so the caret stays where the user types.
inline void SetEditText(QLineEdit* edit, const std::string& text)
{
    const QString shown = PageText(text);
    if (edit->text() != shown) edit->setText(shown);
}

// Refills a list only when its lines differ.
inline void SetListLines(QListWidget* list, const std::vector<std::string>& lines)
{
    bool same = list->count() == int(lines.size());
    for (int i = 0; same && i < list->count(); i++) same = list->item(i)->text() == PageText(lines[size_t(i)]);
    if (same) return;
    list->clear();
    for (const std::string& line : lines) list->addItem(PageText(line));
}

}  // namespace bh::ui
