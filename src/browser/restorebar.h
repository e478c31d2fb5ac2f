// The bar above the page that offers the tabs of a session which ended in a
// crash loop, instead of bringing them back unasked.
#pragma once

#include <QFrame>

namespace quorvel {

class RestoreBar final : public QFrame
{
    Q_OBJECT
public:
    explicit RestoreBar(QWidget *parent = nullptr);

signals:
    void restore_requested();
    void dismissed();
};

} // namespace quorvel
