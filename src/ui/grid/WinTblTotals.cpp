// "Итоги": a footer under the grid with the sums of its numeric columns over
// all the rows of its current filters and search, and their count, as the
// server computes them (not the rows fetched so far). The user turns it on
// in the grid's context menu; a grid without it runs no statement for it.

#include "WinTbl.h"

#include "Format.h"
#include "IBSQL.h"
#include "Obj.h"
#include "Session.h"
#include "Sql.h"
#include "Tbl.h"
#include "TblModel.h"
#include "Toolkit.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The footer: each sum under its column, right-aligned as the grid's
// numbers are, the count at the left of the first shown column.
class TTotalsFooter : public QWidget {
public:
    // Parented to the view's parent, so it can sit beside the view in the same layout. It repaints
    // whenever a column is resized, the header's geometry changes or the rows scroll sideways, so
    // each sum stays under its column.
    explicit TTotalsFooter(QTreeView* AView) : QWidget(AView->parentWidget()), FView(AView)
    {
        setAccessibleName("Итоги");
        QHeaderView* header = AView->header();
        connect(header, &QHeaderView::sectionResized, this, [this] { update(); });
        connect(header, &QHeaderView::geometriesChanged, this, [this] { update(); });
        connect(AView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    }

    // FTexts is indexed by logical column, not by visual position. ALine is the whole summary in
    // one string, used for the tooltip and the accessible description.
    void Show(const QString& ACount, std::vector<QString> ATexts, const QString& ALine)
    {
        FCount = ACount;
        FTexts = std::move(ATexts);
        setAccessibleDescription(ALine);
        setToolTip(ALine);
        update();
    }

    // A width of 0 leaves the width to the layout; the height is one line of text plus 8 pixels.
    QSize sizeHint() const override { return {0, fontMetrics().height() + 8}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, 0, width(), 0);
        painter.setPen(palette().color(QPalette::WindowText));
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        const QHeaderView* header = FView->header();
        // sectionViewportPosition already includes the horizontal scroll. For example, if the
        // viewport starts at x=2 in the parent, the footer at x=0 and a section at 100, the cell
        // spans from 106 over the section's width less 8.
        const int left = FView->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();  // the rows' left edge
        bool first = true;
        // Columns are walked in visual order, skipping hidden ones. The count is drawn
        // left-aligned in the first visible cell, and that cell's sum, if any, is drawn
        // right-aligned in the same rectangle.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (header->isSectionHidden(column))
                continue;
            const QRect cell(left + header->sectionViewportPosition(column) + 4, 0, header->sectionSize(column) - 8,
                             height());
            if (first)
                painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, FCount);
            first = false;
            // Columns that are not summed have empty texts and draw nothing.
            if (column < int(FTexts.size()) && !FTexts[std::size_t(column)].isEmpty())
                painter.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, FTexts[std::size_t(column)]);
        }
    }

private:
    QTreeView* FView;
    QString FCount;
    std::vector<QString> FTexts;
};

// Only columns of these types get a sum() in the totals statement.
bool Numeric(TFldType type) { return type == ftInteger || type == ftNum134 || type == ftNum143 || type == ftNum152; }

}  // namespace

void TWinTbl::ShowTotals(bool AShown)
{
    if (!AShown) {
        delete Footer;
        return;
    }
    if (Footer)
        return;
    Footer = new TTotalsFooter(vt);
    // The footer goes directly under the view, but only when the view's parent uses a vertical
    // layout.
    if (auto* layout = qobject_cast<QVBoxLayout*>(vt->parentWidget()->layout()))
        layout->insertWidget(layout->indexOf(vt) + 1, Footer);
    Footer->show();
    // Read at once, so the footer never shows without figures.
    ReadTotals();
}

void TWinTbl::ReadTotals()
{
    // When it returns here, the footer keeps whatever it last showed.
    if (!Footer || FSelectRunning || !IBSQLSelect->Open())
        return;
    auto* footer = static_cast<TTotalsFooter*>(Footer.data());
    const int count = int(TblSql->SelectFldList.size());
    QStringList names, sums;
    std::vector<int> summed;
    // With four columns where C2 and C3 are shown and numeric, the statement is "select count(*),
    // sum(X.C2), sum(X.C3) from ( … ) X (C0, C1, C2, C3)". Result field k+1 then belongs to
    // summed[k]. Column 0 is never summed.
    for (int i = 0; i < count; ++i) {
        names << Format("C%d", {i});
        if (i > 0 && TblSql->ColumnShown(i) && Numeric(TblSql->SelectFldList[std::size_t(i)]->TblFld->Fld->FldType)) {
            sums << Format("sum(X.C%d)", {i});
            summed.push_back(i);
        }
    }
    // The grid's own select, without its order, counted and summed.
    QStringList select = IBSQLSelect->SQL;
    // Only a last line starting exactly with "order by" is dropped.
    if (!select.isEmpty() && select.last().startsWith("order by"))
        select.removeLast();
    auto q = NewIBSQL();
    q->SQL = QStringList{"select count(*)" + (sums.isEmpty() ? QString() : ", " + sums.join(", ")), "from ("} +
             select + QStringList{Format(") X (%s)", {names.join(", ")})};
    TQueryCloser closer(*q);
    // Runs under the busy window with the grid's parameters. While it runs, FSelectRunning blocks
    // other fetches. A cancel or false result leaves the footer saying the totals were not
    // counted.
    if (!RunSelectBusy(*q, "Сервер считает итоги…")) {
        footer->Show("Итоги не посчитаны", {}, "Итоги не посчитаны");
        return;
    }
    const qint64 rows = q->Fields(0).AsVariant().AsInt64();
    std::vector<QString> texts(static_cast<std::size_t>(count));
    QStringList line{"Строк: " + QString::number(rows)};
    for (int k = 0; k < int(summed.size()); ++k) {
        const int column = summed[std::size_t(k)];
        const Variant sum = q->Fields(k + 1).AsVariant();
        // A null sum, as over no rows, is shown as 0, formatted like that column's cells.
        texts[std::size_t(column)] = FModel->CellText(sum.IsNull() ? Variant(0) : sum, column);
        line << Format("«%s»: %s", {FModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                                    texts[std::size_t(column)]});
    }
    // The first line entry, "Строк: N", is the count shown in the footer.
    footer->Show(line.first(), std::move(texts), line.join("; "));
}

void TWinTbl::AddTotalsMenuItem(QMenu& AMenu)
{
    // Toggles the footer on or off. The item is disabled while the grid has no open select.
    QAction* item = AddMenuItem(AMenu, "Итоги", [this] { ShowTotals(!Footer); });
    item->setCheckable(true);
    item->setChecked(Footer != nullptr);
    item->setEnabled(IBSQLSelect->Open());
}
