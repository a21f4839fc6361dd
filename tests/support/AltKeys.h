#pragma once
// The Alt keys of a button bar: a letter that two buttons of one bar share
// only moves the focus between them, so neither is pressed by it.

#include <QAbstractButton>
#include <QMap>
#include <QStringList>
#include <QWidget>

namespace vantor::test {

inline QChar altKey(const QString& caption)
{
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;  // "&&" is a plain ampersand
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return {};
}

// The letters taken by more than one button of the bar, each with the
// captions that share it.
inline QStringList sharedAltKeys(const QWidget* bar)
{
    QMap<QChar, QStringList> byKey;
    for (const QAbstractButton* b : bar->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        if (const QChar k = altKey(b->text()); !k.isNull())
            byKey[k] << b->text();
    QStringList shared;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it.value().size() > 1)
            shared << it.value().join(QStringLiteral(" / "));
    return shared;
}

}  // namespace vantor::test
