// A one-line label that shows a text too wide for it with its middle left
// out ("spitfire_mk_ix_…_desert.mdl"), so that both the start and the end of
// a long file name stay in view. text() is the whole text all the same, and
// so is what screen readers read; only the painting is cut.
#pragma once

#include <QLabel>
#include <QString>

class QPaintEvent;

namespace brennick {

class MiddleElidedLabel : public QLabel {
    Q_OBJECT

  public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);

    // What the label paints: the text, or its start and end around "…" when
    // the whole text is wider than the label.
    QString shownText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect textRect() const;
};

}  // namespace brennick
