// The rows of a panel that match the words in its search box.
#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>

namespace quorvel {

class RecordFilterModel final : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // What the user typed; blank text shows every row.
    void set_search_text(const QString &typed);

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex &source_parent) const override;

private:
    QStringList _words;
};

} // namespace quorvel
