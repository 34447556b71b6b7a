/*
 * Gives buttons, actions and panels their pictures and colours. PngButton paints one of three
 * images (normal, hovered, pressed) with optional text beside it. PictureCache loads each picture
 * from the "pics" program subfolder once per case-folded key; LoadPngPicture and LoadBitmapPicture
 * build the path and key and go through it. SplitGlyphStrip cuts a bitmap strip into equal frames
 * with a key colour made transparent. SkinButton ties these together by the button's exact class,
 * the colour helpers shade flat panels, and ConvertBitmapToPng rewrites a bitmap as a PNG through
 * a save file.
 */
#include "support/Appearance.h"

#include "base/AtomicFile.h"
#include "platform/Folders.h"
#include "support/Widgets.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStyleOption>
#include <QToolButton>

#include <stdexcept>
#include <typeinfo>

namespace contivo {

PngButton::PngButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // Hover tracking is needed for the enter and leave events that drive the hovered picture.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void PngButton::setImageNormal(const QImage& image)
{
    m_normal = image;
    // Only the normal image feeds sizeHint, so only this setter asks the layout to recompute; the
    // over and down setters just repaint.
    updateGeometry();
    update();
}

void PngButton::setImageOver(const QImage& image)
{
    m_over = image;
    update();
}

void PngButton::setImageDown(const QImage& image)
{
    m_down = image;
    update();
}

QImage PngButton::currentImage() const
{
    // Pressed wins over hovered, and hovered counts only while enabled; a missing variant falls
    // back to the normal image, which may itself be null.
    if (isDown() && !m_down.isNull())
        return m_down;
    if (m_hovered && isEnabled() && !m_over.isNull())
        return m_over;
    return m_normal;
}

QSize PngButton::sizeHint() const
{
    // With no normal image the button still claims 24x24. With text, a 6-pixel gap and the text
    // width are added: a 16x16 image and 40x14 text give 62x16.
    QSize size = m_normal.isNull() ? QSize(24, 24) : m_normal.deviceIndependentSize().toSize();
    if (!text().isEmpty()) {
        const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, text());
        size = QSize(size.width() + 6 + textSize.width(), qMax(size.height(), textSize.height()));
    }
    return size;
}

void PngButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QImage image = currentImage();
    // A disabled image is drawn in grey; in the image-only case it is also faded to 55% opacity
    // below.
    if (!isEnabled() && !image.isNull())
        image = image.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
    const QSize imageSize = image.isNull() ? QSize() : image.deviceIndependentSize().toSize();
    int x = 0;
    if (text().isEmpty()) {
        if (!image.isNull()) {
            const QRect target(
                QPoint((width() - imageSize.width()) / 2, (height() - imageSize.height()) / 2), imageSize);
            if (!isEnabled())
                painter.setOpacity(0.55);
            painter.drawImage(target, image);
        }
    } else {
        if (!image.isNull()) {
            painter.drawImage(QRect(QPoint(0, (height() - imageSize.height()) / 2), imageSize), image);
            // The same 6-pixel gap as sizeHint separates the image from the text.
            x = imageSize.width() + 6;
        }
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::TextShowMnemonic, text());
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void PngButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PngButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

QString PictureFolder()
{
    return SottocartellaProgramma(QStringLiteral("pics"));
}

PictureCache& PictureCache::instance()
{
    static PictureCache cache;
    return cache;
}

QImage PictureCache::picture(const QString& key, const QString& path)
{
    // Keys are folded to lower case, so "Logo" and "logo" share one entry.
    const QString folded = key.toLower();
    if (auto it = m_pictures.constFind(folded); it != m_pictures.constEnd())
        return *it;
    // A missing file gives a null image and is not cached, so a file that appears later is still
    // found; an existing file that cannot be decoded throws instead.
    if (!QFileInfo::exists(path))
        return {};
    QImageReader reader(path);
    // Counts only real decodes; cache hits leave it unchanged, and clear resets it.
    ++m_diskReads;
    QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error(
            QStringLiteral("Cannot read picture %1: %2").arg(path, reader.errorString()).toStdString());
    m_pictures.insert(folded, image);
    return image;
}

void PictureCache::clear()
{
    m_pictures.clear();
    m_diskReads = 0;
}

QImage LoadPngPicture(const QString& name)
{
    return PictureCache::instance().picture(
        QStringLiteral("PNG.") + name, PictureFolder() + name + QStringLiteral(".png"));
}

QImage LoadBitmapPicture(const QString& name)
{
    return PictureCache::instance().picture(name, PictureFolder() + name + QStringLiteral(".bmp"));
}

QList<QImage> SplitGlyphStrip(const QImage& strip, int count)
{
    QList<QImage> images;
    if (strip.isNull())
        return images;
    // Counts below 1 are treated as 1. Each frame is width / count pixels wide and leftover
    // columns are dropped: a 33-pixel strip in 2 parts gives two 16-pixel frames. A strip narrower
    // than count yields an empty list.
    count = qMax(1, count);
    const int width = strip.width() / count;
    QImage source = strip.convertToFormat(QImage::Format_ARGB32);
    // The bottom-left pixel of the whole strip is the key colour; every pixel of that exact colour
    // in every frame becomes fully transparent.
    const QRgb transparent = source.pixel(0, source.height() - 1);
    for (int i = 0; i < count && width > 0; ++i) {
        QImage part = source.copy(i * width, 0, width, source.height());
        for (int y = 0; y < part.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                if (line[x] == transparent)
                    line[x] = qRgba(0, 0, 0, 0);
        }
        images << part;
    }
    return images;
}

namespace {

QIcon glyphIcon(const QString& name, int count)
{
    // The first frame is the normal icon and the second, when present, the disabled icon; further
    // frames are ignored.
    const QList<QImage> parts = SplitGlyphStrip(LoadBitmapPicture(name), count);
    if (parts.isEmpty())
        return {};
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(parts[0]), QIcon::Normal);
    if (parts.size() > 1)
        icon.addPixmap(QPixmap::fromImage(parts[1]), QIcon::Disabled);
    return icon;
}

// Exact class, not a descendant: typeid also sees subclasses that lack Q_OBJECT.
template <typename T> bool exactly(const QObject* object)
{
    return typeid(*object) == typeid(T);
}

}

void SkinButton(QObject* button, const QString& name, int glyphCount)
{
    if (!button)
        return;
    // The exact-class test means a subclass of these widgets is left unskinned.
    if (exactly<PngButton>(button)) {
        auto* png = static_cast<PngButton*>(button);
        // Each of the three images is looked up as name, name_Over and name_Down; a missing one
        // leaves the button's current image in place.
        if (const QImage image = LoadPngPicture(name); !image.isNull())
            png->setImageNormal(image);
        if (const QImage image = LoadPngPicture(name + QStringLiteral("_Over")); !image.isNull())
            png->setImageOver(image);
        if (const QImage image = LoadPngPicture(name + QStringLiteral("_Down")); !image.isNull())
            png->setImageDown(image);
        return;
    }
    if (exactly<QPushButton>(button) || exactly<QToolButton>(button)) {
        auto* glyph = static_cast<QAbstractButton*>(button);
        const QIcon icon = glyphIcon(name, glyphCount);
        // The icon is set even when null, which clears any previous icon. Its size comes from the
        // first size the icon offers, else the button keeps its current icon size.
        glyph->setIcon(icon);
        if (!icon.isNull())
            glyph->setIconSize(icon.availableSizes().value(0, glyph->iconSize()));
    } else if (exactly<QAction>(button)) {
        static_cast<QAction*>(button)->setIcon(glyphIcon(name, glyphCount));
    }
}

QColor LightenColor(const QColor& color, int amount)
{
    const QColor rgb = color.toRgb();
    // Each channel is raised and clamped at 255 while alpha is kept: (250, 100, 0) lightened by 20
    // gives (255, 120, 20).
    return QColor(qMin(rgb.red() + amount, 255), qMin(rgb.green() + amount, 255),
        qMin(rgb.blue() + amount, 255), rgb.alpha());
}

QColor DarkenColor(const QColor& color, int amount)
{
    const QColor rgb = color.toRgb();
    // Each channel is lowered and clamped at 0: (10, 100, 200) darkened by 20 gives (0, 80, 180).
    return QColor(qMax(rgb.red() - amount, 0), qMax(rgb.green() - amount, 0), qMax(rgb.blue() - amount, 0),
        rgb.alpha());
}

void ColorFlatPanel(FlatPanel* panel, const QColor& base, int amount)
{
    if (!panel)
        return;
    panel->setColor(base);
    // Highlight and shadow sit the same amount above and below the base colour.
    panel->setHighlightColor(LightenColor(base, amount));
    panel->setShadowColor(DarkenColor(base, amount));
}

bool ConvertBitmapToPng(const QString& bmpPath, const QString& pngPath, int level)
{
    QImage image;
    if (!image.load(bmpPath, "BMP"))
        return false;
    // QSaveFile writes to a temporary file and replaces pngPath only on commit, so every failure
    // path below leaves any existing PNG untouched.
    QSaveFile file(pngPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!file.setPermissions(kPrivateFilePermissions)) {
        file.cancelWriting();
        return false;
    }
    QImageWriter writer(&file, "png");
    // Qt's PNG writer takes the zlib level through its quality: level = (100 - quality) * 9 / 91.
    const int clamped = qBound(0, level, 9);
    // Level 6 gives quality 100 - 554 / 9 = 39, and Qt maps it back to 61 * 9 / 91 = 6; level 0
    // gives quality 100 and level 9 gives quality 9. Levels outside 0..9 are clamped first.
    writer.setQuality(100 - (clamped * 91 + 8) / 9);
    // The flush is checked here: a failed flush inside commit (a full disk) would not stop the
    // rename of a short file over the old picture.
    if (!writer.write(image) || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}
