#pragma once
// The box a genotype is drawn in: the allele symbols one after another on one
// line, centred vertically, each symbol's first character at the box's font
// size and its further characters 4 points smaller, raised like a
// superscript.

#include <QStringList>
#include <QWidget>

namespace vantor::genetics {

class GenePicture : public QWidget {
public:
    explicit GenePicture(QWidget* parent = nullptr);

    void clear();
    // Draws one symbol after those drawn before.
    void Print_Allele(const QString& symbol);
    const QStringList& symbols() const { return symbols_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList symbols_;
};

}  // namespace vantor::genetics
