/*
 * Shows a year's categories in a list view or a one-column table. Both views share one item model
 * and one selection model, and a stacked layout switches between them. For each row the model
 * keeps a caption, an optional icon file and an index into two pixmap lists whose entry 0 is the
 * default image. Drawing a row reads its icon file at most once and caches the QIcon built from
 * it. Asking for image indexes or images first places every pending icon in listing order.
 */
#include "app/CategoryListView.h"

#include "app/CategoryIcons.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QIcon>
#include <QListView>
#include <QStackedLayout>
#include <QTableView>

#include <optional>
#include <vector>

namespace contivo {

namespace {

// Width of the table's only column; the last section does not stretch, so the column keeps this
// width.
constexpr int kDetailsColumnWidth = 210;
constexpr int kListBorder = 4;

// Null pixmaps are skipped, so a pair with one size missing gives an icon of the other size only,
// and two null pixmaps give an empty QIcon.
QIcon iconOf(const QPixmap& small, const QPixmap& large)
{
    QIcon icon;
    if (!small.isNull())
        icon.addPixmap(small);
    if (!large.isNull())
        icon.addPixmap(large);
    return icon;
}

}

/// The categories as the two views see them: a caption and an icon per row. An item with an icon
/// file reads it the first time it is drawn; placing the icons in the image lists waits until an
/// image index is asked for, and then follows the listing order.
class CategoryItemModel : public QAbstractListModel {
public:
    // Both image lists start with one null pixmap, so index 0 exists before setDefaultImages fills
    // it; later slots are appended by placeImages.
    explicit CategoryItemModel(QObject* parent)
        : QAbstractListModel(parent)
        , m_small { QPixmap() }
        , m_large { QPixmap() }
    {
    }

    // Every row's cached icon is dropped, because rows showing image 0 or an unreadable file hold
    // a copy of the old default; the next draw rebuilds them.
    void setDefaultImages(const QPixmap& small, const QPixmap& large)
    {
        m_small[0] = small;
        m_large[0] = large;
        m_defaultIcon = iconOf(small, large);
        for (Item& item : m_items)
            item.icon.reset();
        if (!m_items.empty())
            emit dataChanged(index(0), index(int(m_items.size()) - 1), { Qt::DecorationRole });
    }

    void setCategories(const QList<CategoryEntry>& categories)
    {
        beginResetModel();
        m_items.clear();
        m_items.reserve(std::size_t(categories.size()));
        for (const CategoryEntry& entry : categories) {
            Item item;
            item.caption = entry.caption;
            item.iconFile = entry.iconPath;
            // A row without an icon file counts as already placed, with image 0, so placeImages
            // skips it.
            item.placed = entry.iconPath.isEmpty();
            m_items.push_back(std::move(item));
        }
        // Drops the images placed for the previous categories and keeps image 0.
        m_small.resize(1);
        m_large.resize(1);
        m_firstUnplaced = 0;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_items.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        // Rows are mutable so that drawing, a const call, can fill their icon caches.
        Item& item = m_items[std::size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
            return item.caption;
        case Qt::DecorationRole:
            return icon(item);
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QStringLiteral("Categoria");
        return QAbstractListModel::headerData(section, orientation, role);
    }

    QString caption(int row) const { return valid(row) ? m_items[std::size_t(row)].caption : QString(); }

    // Placing every pending row first makes the index the same whichever rows happened to be drawn
    // before.
    int imageIndex(int row) const
    {
        if (!valid(row))
            return -1;
        placeImages();
        return m_items[std::size_t(row)].image;
    }

    int imageCount() const
    {
        placeImages();
        return int(m_small.size());
    }

    QPixmap smallImage(int index) const
    {
        placeImages();
        return m_small.value(index);
    }

    QPixmap largeImage(int index) const
    {
        placeImages();
        return m_large.value(index);
    }

private:
    struct Item {
        QString caption;
        QString iconFile; // until the icon is placed in the image lists
        int image = 0;
        // False while an icon file still waits for its slot in the image lists.
        bool placed = true;
        std::optional<CategoryIconPair> read; // the file's icon, read for drawing before placing
        std::optional<QIcon> icon; // what the views draw, built when first drawn
    };

    bool valid(int row) const { return row >= 0 && row < rowCount(); }

    const CategoryIconPair& readIcon(Item& item) const
    {
        if (!item.read)
            item.read = readCategoryIcon(item.iconFile);
        return *item.read;
    }

    const QIcon& icon(Item& item) const
    {
        // An unplaced row draws straight from its file; a placed row draws from its slot. Slot 0,
        // or a file with no usable icon, gives the default.
        if (!item.icon) {
            if (!item.placed) {
                const CategoryIconPair& pair = readIcon(item);
                item.icon = pair.isNull() ? m_defaultIcon : iconOf(pair.small, pair.large);
            } else {
                item.icon = item.image == 0 ? m_defaultIcon
                                            : iconOf(m_small.value(item.image), m_large.value(item.image));
            }
        }
        return *item.icon;
    }

    // Reads the icons not yet placed, in listing order; each icon that could be extracted takes
    // the next index of both image lists.
    void placeImages() const
    {
        // m_firstUnplaced persists between calls, so after one full pass later calls do nothing
        // until setCategories resets it. Example: rows A (no file), B (good icon), C (unreadable),
        // D (good icon) give B image 1, C image 0, D image 2, and three images in each list.
        for (; m_firstUnplaced < m_items.size(); ++m_firstUnplaced) {
            Item& item = m_items[m_firstUnplaced];
            if (item.placed)
                continue;
            // Reuses the pair already read for drawing, so no file is read twice.
            const CategoryIconPair pair = readIcon(item);
            if (!pair.isNull()) {
                m_small.append(pair.small);
                m_large.append(pair.large);
                item.image = int(m_small.size()) - 1;
            }
            item.placed = true;
            // The pixmaps now live in the lists, so the read copy and the file path are dropped.
            item.read.reset();
            item.iconFile.clear();
        }
    }

    mutable std::vector<Item> m_items;
    mutable QList<QPixmap> m_small;
    mutable QList<QPixmap> m_large;
    mutable std::size_t m_firstUnplaced = 0;
    QIcon m_defaultIcon;
};

CategoryListView::CategoryListView(QWidget* parent)
    : QWidget(parent)
    , m_model(new CategoryItemModel(this))
    , m_list(new QListView(this))
    , m_table(new QTableView(this))
    , m_stack(new QStackedLayout(this))
{
    // One selection model for both views is what keeps the selected row when the style changes.
    m_selection = new QItemSelectionModel(m_model, this);

    m_list->setObjectName(QStringLiteral("ListaCategorieVista"));
    m_list->setModel(m_model);
    m_list->setSelectionModel(m_selection);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setUniformItemSizes(true);

    m_table->setObjectName(QStringLiteral("ListaCategorieDettagli"));
    m_table->setModel(m_model);
    m_table->setSelectionModel(m_selection);
    m_table->setShowGrid(true);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->setColumnWidth(0, kDetailsColumnWidth);
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->setIconSize(QSize(16, 16));
    m_table->setWordWrap(false);

    // Both views get the same behaviour; a double-click or a context-menu request is re-emitted
    // with its row or global position, whichever view it came from.
    for (QAbstractItemView* view :
        { static_cast<QAbstractItemView*>(m_list), static_cast<QAbstractItemView*>(m_table) }) {
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit itemActivated(index.row()); });
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            emit contextMenuRequested(view->viewport()->mapToGlobal(pos));
        });
        m_stack->addWidget(view);
    }
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, &CategoryListView::onSelectionChanged);
    // Configures the list view for the list style and shows it.
    setStyle(Style::List);
}

void CategoryListView::setDefaultImages(const QPixmap& small, const QPixmap& large)
{
    m_model->setDefaultImages(small, large);
}

void CategoryListView::clear()
{
    setCategories({});
}

void CategoryListView::setCategories(const QList<CategoryEntry>& categories)
{
    // Clearing the selection before the reset leaves no stale row selected; onSelectionChanged
    // emits nothing for an empty selection.
    m_selection->clear();
    m_model->setCategories(categories);
}

int CategoryListView::count() const
{
    return m_model->rowCount();
}

QString CategoryListView::caption(int row) const
{
    return m_model->caption(row);
}

int CategoryListView::imageIndex(int row) const
{
    return m_model->imageIndex(row);
}

int CategoryListView::imageCount() const
{
    return m_model->imageCount();
}

QPixmap CategoryListView::smallImage(int index) const
{
    return m_model->smallImage(index);
}

QPixmap CategoryListView::largeImage(int index) const
{
    return m_model->largeImage(index);
}

bool CategoryListView::editable(int row) const
{
    // The model's flags never include ItemIsEditable, so the result is false for every row.
    return row >= 0 && row < count() && (m_model->flags(m_model->index(row)) & Qt::ItemIsEditable);
}

int CategoryListView::selectedRow() const
{
    // Single selection of whole rows leaves at most one selected row.
    const QModelIndexList rows = m_selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CategoryListView::selectRow(int row)
{
    // An out-of-range row, -1 included, clears the selection.
    if (row < 0 || row >= count()) {
        m_selection->clear();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (QAbstractItemView* view = qobject_cast<QAbstractItemView*>(currentView()))
        view->scrollTo(index);
}

QString CategoryListView::selectedCaption() const
{
    const int row = selectedRow();
    return row < 0 ? QString() : caption(row);
}

void CategoryListView::onSelectionChanged()
{
    const int row = selectedRow();
    if (row >= 0)
        emit itemSelected(row);
}

QWidget* CategoryListView::currentView() const
{
    return m_stack->currentWidget();
}

void CategoryListView::setStyle(Style style)
{
    m_style = style;
    // The table fills the widget with no border; the list styles keep a border of kListBorder
    // pixels.
    if (style == Style::Details) {
        m_stack->setCurrentWidget(m_table);
        setContentsMargins(0, 0, 0, 0);
        return;
    }
    setContentsMargins(kListBorder, kListBorder, kListBorder, kListBorder);
    switch (style) {
    case Style::SmallIcons:
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::LeftToRight);
        m_list->setIconSize(QSize(16, 16));
        m_list->setGridSize(QSize(150, 22));
        break;
    case Style::LargeIcons:
        m_list->setViewMode(QListView::IconMode);
        m_list->setFlow(QListView::LeftToRight);
        m_list->setIconSize(QSize(32, 32));
        m_list->setGridSize(QSize(110, 76));
        m_list->setMovement(QListView::Static);
        break;
    case Style::List:
    case Style::Details:
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::TopToBottom);
        m_list->setIconSize(QSize(16, 16));
        m_list->setGridSize(QSize(170, 22));
        break;
    }
    // With wrapping, a top-to-bottom flow fills columns and a left-to-right flow fills rows; only
    // large icons break captions over several lines.
    m_list->setWrapping(true);
    m_list->setWordWrap(style == Style::LargeIcons);
    m_list->setTextElideMode(Qt::ElideRight);
    m_stack->setCurrentWidget(m_list);
}

}
