/*
 * Sets text with Pango, draws it with shapes and pictures into a PDF held in memory, and packs
 * named byte strings into a ZIP archive. A text is shaped once into flat arrays of lines, runs,
 * glyphs and clusters, and drawing replays those arrays on a cairo context, so the size measured
 * is the size drawn. Unscaled texts wait in the canvas until another font, colour, drawing call or
 * page end sends them, so code that uses the cairo context must flush first. The page writer owns
 * the context, the surface and one canvas for all its pages, and finishing ends its use. A single
 * engine object creates these and is registered when the program loads.
 */
#include "core/pdf/document_engine.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using pdf::Canvas;
using pdf::Font;

// One glyph, from its line's start and its baseline.
struct ShapedGlyph {
    unsigned int index;
    float x;
    // Added to the baseline when drawn, so it grows downwards like the page's own coordinates.
    float y;
};
// The characters of `bytes` bytes that `glyphs` glyphs stand for.
struct ShapedCluster {
    // Counted in UTF-8, as Pango's cluster starts and cairo's clusters both are: a Khmer letter
    // takes 3.
    int bytes;
    int glyphs;
};
// Glyphs of one font over a stretch of the text.
struct ShapedRun {
    // A reference taken by keepLine and given back by PangoShapedText's destructor; copying this
    // struct does not add one.
    PangoFont *font;
    // In bytes from the start of the whole text, not of the line.
    int textOffset;
    int textLength;
    // The glyphs and clusters of all runs lie one after another in shared vectors; a run is a
    // range in each.
    int firstGlyph;
    int glyphCount;
    int firstCluster;
    int clusterCount;
};
// A range of consecutive runs. An empty line has none but still has its baseline.
struct ShapedLine {
    float width;
    // Measured down from the top of the layout, so it already includes the lines above.
    float baseline;
    int firstRun;
    int runCount;
};

// One Pango context per thread (Pango's font maps are per thread), in points: 72 units per
// inch and unhinted metrics, so a text measures the same before the page exists and on it.
PangoContext *textContext() {
    struct Holder {
        PangoContext *context = nullptr;
        Holder() {
            // The new context belongs to the holder and is released when its thread ends; the
            // default font map stays Pango's.
            context = pango_font_map_create_context(pango_cairo_font_map_get_default());
            pango_cairo_context_set_resolution(context, 72);
            cairo_font_options_t *options = cairo_font_options_create();
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
            pango_cairo_context_set_font_options(context, options);
            cairo_font_options_destroy(options);
        }
        ~Holder() { g_object_unref(context); }
    };
    thread_local Holder holder;
    return holder.context;
}

// The shift to the right of a line with `room` points to spare: 30 gives 15 centred, 30
// right-aligned and 0 otherwise. Room below zero counts as none, which also absorbs the rounding
// between a line's float width and the text's double width.
double offsetFor(Qt::Alignment align, double room) {
    room = std::max(0.0, room);
    if (align & Qt::AlignHCenter) return room / 2;
    if (align & Qt::AlignRight) return room;
    return 0;
}

void setColor(cairo_t *cr, QColor color) { cairo_set_source_rgba(cr, color.redF(), color.greenF(), color.blueF(), color.alphaF()); }

// cairo's write callback. `closure` is the page writer's byte array, whose address must stay the
// same until the surface is finished.
cairo_status_t appendBytes(void *closure, const unsigned char *data, unsigned int length) {
    static_cast<QByteArray *>(closure)->append(reinterpret_cast<const char *>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

// cairo contexts and surfaces keep their first error and ignore later calls, so one check after
// many drawing calls still finds a failure among them.
void check(cairo_status_t status, const char *what) {
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("cannot ") + what + ": " + cairo_status_to_string(status));
}

// A line's runs kept as glyphs placed from the line's start, each with the characters it stands
// for. A Khmer run goes to cairo as one cluster: cairo then stores its whole text as the
// replacement text of its glyphs, and a reader gets the letters in written order on one line,
// wherever shaping put the glyphs (a subscript below its base, a vowel before its consonant).
// Other runs keep Pango's clusters, which map to their glyphs in order.
void keepLine(PangoLayoutLine *line, std::vector<ShapedRun> &runs, std::vector<ShapedGlyph> &glyphs,
              std::vector<ShapedCluster> &clusters) {
    // The pen position in points. It runs on from run to run, which makes every glyph's x relative
    // to the line's start.
    double x = 0;
    for (GSList *run = line->runs; run; run = run->next) {
        const auto *item = static_cast<PangoGlyphItem *>(run->data);
        const PangoGlyphString *shaped = item->glyphs;
        const int length = item->item->length;
        const auto firstGlyph = glyphs.size();
        const auto firstCluster = clusters.size();
        // Bytes of clusters that kept no glyph. A cluster of 3 bytes without a glyph followed by
        // one of 2 bytes with one glyph becomes a single {5, 1}.
        int pendingBytes = 0;
        for (int i = 0; i < shaped->num_glyphs;) {
            // One cluster: the glyphs that share a start in the text.
            const int start = shaped->log_clusters[i];
            int kept = 0;
            int next = i;
            for (; next < shaped->num_glyphs && shaped->log_clusters[next] == start; ++next) {
                const PangoGlyphInfo &glyph = shaped->glyphs[next];
                // Pango's placeholders (no glyph, or a box for a character no font has) are not glyphs of the font.
                if (!(glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG) && glyph.glyph != PANGO_GLYPH_EMPTY) {
                    // Pango counts 1024 units (PANGO_SCALE) to a point here, so an offset of 512
                    // moves the glyph by half a point.
                    glyphs.push_back({glyph.glyph, float(x + double(glyph.geometry.x_offset) / PANGO_SCALE),
                                      float(double(glyph.geometry.y_offset) / PANGO_SCALE)});
                    ++kept;
                }
                // Skipped placeholders advance the pen too, so what follows them stays where Pango
                // measured it.
                x += double(glyph.geometry.width) / PANGO_SCALE;
            }
            // A cluster ends where the next one starts, the last at the run's end: starts 0 and 3
            // in a run of 7 bytes give 3 and 4.
            const int bytes = (next < shaped->num_glyphs ? shaped->log_clusters[next] : length) - start;
            // Characters without a glyph join the next cluster that has one.
            if (kept == 0) pendingBytes += bytes;
            else clusters.push_back({bytes + std::exchange(pendingBytes, 0), kept});
            i = next;
        }
        const int glyphCount = int(glyphs.size() - firstGlyph);
        // Without glyphs there is nothing to send: no run is recorded and no font reference is
        // taken, but the pen has already moved past it.
        if (glyphCount == 0 || length <= 0) {
            clusters.resize(firstCluster);
            continue;
        }
        // Trailing characters without a glyph have no next cluster, so they join the last one.
        // There is one, because this run kept at least one glyph.
        if (pendingBytes > 0) clusters.back().bytes += pendingBytes;
        // Right-to-left runs list their clusters backwards, and the sum shows it: three letters of
        // 2 bytes start at 4, 2, 0 and give -2, -2 and 6, a sum of 2 instead of 6, so the run
        // falls back to one cluster.
        int covered = 0;
        for (auto c = firstCluster; c < clusters.size(); ++c) covered += clusters[c].bytes;
        // cairo refuses clusters that do not cover the run's text exactly; one cluster always does.
        if (item->item->analysis.script == PANGO_SCRIPT_KHMER || covered != length) {
            clusters.resize(firstCluster);
            clusters.push_back({length, glyphCount});
        }
        // The reference keeps the font alive after the layout that chose it is freed.
        runs.push_back({PANGO_FONT(g_object_ref(item->item->analysis.font)), item->item->offset, length, int(firstGlyph),
                        glyphCount, int(firstCluster), int(clusters.size() - firstCluster)});
    }
}

// Texts drawn one after another in one font and colour, unscaled, wait and go to cairo as one
// call: cairo writes each call to the page as its own text object, and a table's cells are
// many short texts. Anything else drawn first sends them, so what is painted over what stays.
class CairoCanvas final : public Canvas {
public:
    explicit CairoCanvas(cairo_t *cr) : cr_(cr) {}
    // Waiting texts are dropped, not drawn: the page writer destroys the cairo context before its
    // canvas, so the context must not be touched here.
    ~CairoCanvas() override {
        if (pendingFont_) cairo_scaled_font_destroy(pendingFont_);
    }
    CairoCanvas(const CairoCanvas &) = delete;
    CairoCanvas &operator=(const CairoCanvas &) = delete;

    // Saving, restoring and moving all send the waiting texts first, since their positions and
    // clip belong to the state in force when they were queued.
    void save() override {
        flush();
        cairo_save(cr_);
    }
    void restore() override {
        flush();
        cairo_restore(cr_);
    }
    void translate(QPointF by) override {
        flush();
        cairo_translate(cr_, by.x(), by.y());
    }
    void clip(const QRectF &box) override;
    void fillRects(const QList<QRectF> &boxes, QColor color) override;
    void strokeRects(const QList<QRectF> &boxes, QColor color, double lineWidth) override;
    void strokeRoundedRect(const QRectF &box, double radius, QColor color, double lineWidth) override;
    void drawImage(const QRectF &box, const QImage &image) override;

    // The glyphs of `run` placed from `origin`, drawn with the texts waiting when they share its
    // font and colour.
    void queueRun(const QByteArray &text, const ShapedRun &run, const std::vector<ShapedGlyph> &glyphs,
                  const std::vector<ShapedCluster> &clusters, QPointF origin, QColor color);
    void flush();

    // For drawing directly on the context. Texts queued earlier are sent first and so stay
    // underneath; the pointer remains the page writer's.
    cairo_t *cairo() {
        flush();
        return cr_;
    }

private:
    cairo_t *cr_;
    // Set exactly while texts wait, and then a reference held by the canvas. The pending colour
    // has a meaning only while this is set.
    cairo_scaled_font_t *pendingFont_ = nullptr;
    QColor pendingColor_;
    // The cluster bytes must add up to this text's size and the cluster glyphs to the number of
    // waiting glyphs, or cairo refuses the call. Appending whole runs keeps both sums right.
    QByteArray pendingText_;
    std::vector<cairo_glyph_t> pendingGlyphs_;
    std::vector<cairo_text_cluster_t> pendingClusters_;
};

void CairoCanvas::queueRun(const QByteArray &text, const ShapedRun &run, const std::vector<ShapedGlyph> &glyphs,
                           const std::vector<ShapedCluster> &clusters, QPointF origin, QColor color) {
    // Borrowed from the Pango font. Fonts are compared by address, so equal fonts in different
    // objects merely cost one more call to cairo.
    cairo_scaled_font_t *font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run.font));
    // After a flush the pending font is null, so the next run enters here, where the second flush
    // returns at once.
    if (font != pendingFont_ || color != pendingColor_) {
        flush();
        // Held: the text that brought the font may be gone before its glyphs are sent.
        pendingFont_ = cairo_scaled_font_reference(font);
        pendingColor_ = color;
    }
    // The characters are copied, so the shaped text may be destroyed before the canvas sends them.
    pendingText_.append(text.constData() + run.textOffset, run.textLength);
    for (int g = run.firstGlyph; g < run.firstGlyph + run.glyphCount; ++g) {
        const ShapedGlyph &glyph = glyphs[std::size_t(g)];
        pendingGlyphs_.push_back({glyph.index, origin.x() + double(glyph.x), origin.y() + double(glyph.y)});
    }
    for (int c = run.firstCluster; c < run.firstCluster + run.clusterCount; ++c)
        pendingClusters_.push_back({clusters[std::size_t(c)].bytes, clusters[std::size_t(c)].glyphs});
}

// Sends the waiting texts as one call and empties the queue; with nothing waiting it does nothing,
// so callers need not ask first.
void CairoCanvas::flush() {
    if (!pendingFont_) return;
    // Save and restore keep this colour and font out of the state that later drawing sees.
    cairo_save(cr_);
    setColor(cr_, pendingColor_);
    cairo_set_scaled_font(cr_, pendingFont_);
    // Passing the text and clusters lets cairo store the characters with the glyphs. Flags of 0
    // mean the clusters follow the text in the same order as the glyphs.
    cairo_show_text_glyphs(cr_, pendingText_.constData(), int(pendingText_.size()), pendingGlyphs_.data(),
                           int(pendingGlyphs_.size()), pendingClusters_.data(), int(pendingClusters_.size()),
                           cairo_text_cluster_flags_t(0));
    cairo_restore(cr_);
    pendingText_.clear();
    pendingGlyphs_.clear();
    pendingClusters_.clear();
    cairo_scaled_font_destroy(std::exchange(pendingFont_, nullptr));
}

// cairo intersects this box with the clip already set, so a clip can only shrink. Put it between
// save() and restore() to get the larger area back.
void CairoCanvas::clip(const QRectF &box) {
    flush();
    cairo_rectangle(cr_, box.x(), box.y(), box.width(), box.height());
    cairo_clip(cr_);
}

void CairoCanvas::fillRects(const QList<QRectF> &boxes, QColor color) {
    if (boxes.isEmpty()) return;
    flush();
    cairo_save(cr_);
    cairo_new_path(cr_);
    for (const QRectF &box : boxes) cairo_rectangle(cr_, box.x(), box.y(), box.width(), box.height());
    // With the winding rule, boxes that overlap stay filled where they cross; the even-odd rule
    // would leave holes there.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    setColor(cr_, color);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

// The line is centred on each box's edge, so a width of 1 reaches half a point outside. One stroke
// for all boxes paints a shared edge once, which matters for translucent colours.
void CairoCanvas::strokeRects(const QList<QRectF> &boxes, QColor color, double lineWidth) {
    if (boxes.isEmpty()) return;
    flush();
    cairo_save(cr_);
    cairo_new_path(cr_);
    for (const QRectF &box : boxes) cairo_rectangle(cr_, box.x(), box.y(), box.width(), box.height());
    cairo_set_line_width(cr_, lineWidth);
    setColor(cr_, color);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void CairoCanvas::strokeRoundedRect(const QRectF &box, double radius, QColor color, double lineWidth) {
    // The radius is at most half the shorter side, or the corners would overlap: a box of 40 x 10
    // with radius 8 gets 5, which makes its ends half circles.
    const double r = std::min({radius, box.width() / 2, box.height() / 2});
    constexpr double quarter = std::numbers::pi / 2;
    flush();
    cairo_save(cr_);
    cairo_new_path(cr_);
    // The arcs go clockwise from the top right corner, as y grows downwards. cairo joins each arc
    // to the one before by a straight line, and closing the path adds the top side.
    cairo_arc(cr_, box.right() - r, box.top() + r, r, -quarter, 0);
    cairo_arc(cr_, box.right() - r, box.bottom() - r, r, 0, quarter);
    cairo_arc(cr_, box.left() + r, box.bottom() - r, r, quarter, 2 * quarter);
    cairo_arc(cr_, box.left() + r, box.top() + r, r, 2 * quarter, 3 * quarter);
    cairo_close_path(cr_);
    cairo_set_line_width(cr_, lineWidth);
    setColor(cr_, color);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void CairoCanvas::drawImage(const QRectF &box, const QImage &image) {
    // Besides having nothing to show, a null picture would make the scale below divide by zero.
    if (image.isNull() || box.isEmpty()) return;
    flush();
    // This format has the same pixel layout as cairo's ARGB32, 32 bits in native byte order with
    // premultiplied alpha, so rows can be copied as bytes.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // cairo's own copy: the document is written after this picture may be gone.
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, source.width(), source.height());
    check(cairo_surface_status(surface), "hold a picture");
    cairo_surface_flush(surface);
    unsigned char *pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Row by row, because the two pictures may pad their rows to different lengths.
    for (int y = 0; y < source.height(); ++y)
        std::copy_n(source.constScanLine(y), source.width() * 4, pixels + qsizetype(y) * stride);
    // Tells cairo that the pixels were changed behind its back.
    cairo_surface_mark_dirty(surface);
    cairo_save(cr_);
    cairo_translate(cr_, box.x(), box.y());
    // A picture 200 pixels wide in a box of 50 points is scaled by 0.25. Each axis has its own
    // factor, so a box of other proportions stretches the picture.
    cairo_scale(cr_, box.width() / source.width(), box.height() / source.height());
    cairo_set_source_surface(cr_, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_paint(cr_);
    cairo_restore(cr_);
    // Drops this function's reference; cairo keeps its own for as long as it needs the pixels.
    cairo_surface_destroy(surface);
}

// The Pango layout lives only during construction; afterwards the arrays hold all that drawing
// needs. It can be drawn any number of times, but only on a CairoCanvas.
class PangoShapedText final : public pdf::ShapedText {
public:
    PangoShapedText(const QString &text, const Font &font, double wrapWidth);
    ~PangoShapedText() override {
        for (const ShapedRun &run : runs_) g_object_unref(run.font);
    }
    PangoShapedText(const PangoShapedText &) = delete;
    PangoShapedText &operator=(const PangoShapedText &) = delete;

    double width() const override { return width_; }
    double height() const override { return height_; }
    void draw(Canvas &canvas, QPointF origin, Qt::Alignment align, QColor color, double scaleX) const override;

private:
    // The runs' offsets point into these UTF-8 bytes, so they must not change after construction.
    QByteArray text_;
    std::vector<ShapedLine> lines_;
    std::vector<ShapedRun> runs_;
    std::vector<ShapedGlyph> glyphs_;
    std::vector<ShapedCluster> clusters_;
    double width_ = 0;
    double height_ = 0;
};

PangoShapedText::PangoShapedText(const QString &text, const Font &font, double wrapWidth) {
    PangoLayout *layout = pango_layout_new(textContext());
    PangoFontDescription *description = pango_font_description_new();
    pango_font_description_set_family(description, font.families.toUtf8().constData());
    // An absolute size does not depend on the context's resolution: 9 points become 9216 units.
    pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    // Half a point becomes 512 units, over the whole text because the attribute has no range set.
    // The list takes over the attribute and the layout takes its own reference to the list.
    if (font.letterSpacing > 0) {
        PangoAttrList *attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(int(std::lround(font.letterSpacing * PANGO_SCALE))));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    // Rounded down so that the limit is not above the one asked for. A single word wider than the
    // limit stays whole, and width() is then larger than wrapWidth.
    if (wrapWidth > 0) {
        pango_layout_set_width(layout, int(std::floor(wrapWidth * PANGO_SCALE)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    }
    text_ = text.toUtf8();
    pango_layout_set_text(layout, text_.constData(), int(text_.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    // The widest line, not the wrap width: a short text keeps its own width.
    int widest = 0;
    PangoLayoutIter *iter = pango_layout_get_iter(layout);
    // Pango gives even an empty text one line, so it has a height and the loop body is valid
    // before the first step.
    do {
        PangoRectangle line;
        pango_layout_iter_get_line_extents(iter, nullptr, &line);
        widest = std::max(widest, line.width);
        const int firstRun = int(runs_.size());
        keepLine(pango_layout_iter_get_line_readonly(iter), runs_, glyphs_, clusters_);
        lines_.push_back({float(double(line.width) / PANGO_SCALE),
                          float(double(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE), firstRun,
                          int(runs_.size()) - firstRun});
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    g_object_unref(layout);
    width_ = double(widest) / PANGO_SCALE;
    height_ = double(logical.height) / PANGO_SCALE;
    lines_.shrink_to_fit();
    runs_.shrink_to_fit();
    glyphs_.shrink_to_fit();
    clusters_.shrink_to_fit();
}

// The cast is unchecked: the canvas must come from this engine's page writer.
void PangoShapedText::draw(Canvas &canvas, QPointF origin, Qt::Alignment align, QColor color, double scaleX) const {
    auto &cairoCanvas = static_cast<CairoCanvas &>(canvas);
    if (scaleX == 1.0) {
        for (const ShapedLine &line : lines_) {
            // The origin is the top-left corner while cairo places glyphs on the baseline, hence
            // the added baseline. In a text 100 wide, a right-aligned line of 60 starts at 40.
            const QPointF start = origin + QPointF(offsetFor(align, width_ - double(line.width)), double(line.baseline));
            for (int r = line.firstRun; r < line.firstRun + line.runCount; ++r)
                cairoCanvas.queueRun(text_, runs_[std::size_t(r)], glyphs_, clusters_, start, color);
        }
        return;
    }
    // The stretch must be in force when cairo receives the glyphs, so these runs bypass the queue
    // and go out one by one.
    cairo_t *cr = cairoCanvas.cairo();
    cairo_save(cr);
    // Moving before scaling leaves the origin unstretched. With scaleX 0.8, a text 100 wide covers
    // 80 points and a line offset of 40 becomes 32.
    cairo_translate(cr, origin.x(), origin.y());
    cairo_scale(cr, scaleX, 1.0);
    setColor(cr, color);
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    for (const ShapedLine &line : lines_) {
        const double x = offsetFor(align, width_ - double(line.width));
        for (int r = line.firstRun; r < line.firstRun + line.runCount; ++r) {
            const ShapedRun &run = runs_[std::size_t(r)];
            glyphs.clear();
            clusters.clear();
            for (int g = run.firstGlyph; g < run.firstGlyph + run.glyphCount; ++g) {
                const ShapedGlyph &glyph = glyphs_[std::size_t(g)];
                glyphs.push_back({glyph.index, x + double(glyph.x), double(line.baseline) + double(glyph.y)});
            }
            for (int c = run.firstCluster; c < run.firstCluster + run.clusterCount; ++c)
                clusters.push_back({clusters_[std::size_t(c)].bytes, clusters_[std::size_t(c)].glyphs});
            cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run.font)));
            cairo_show_text_glyphs(cr, text_.constData() + run.textOffset, run.textLength, glyphs.data(),
                                   int(glyphs.size()), clusters.data(), int(clusters.size()),
                                   cairo_text_cluster_flags_t(0));
        }
    }
    cairo_restore(cr);
}

class CairoPageWriter final : public pdf::PageWriter {
public:
    CairoPageWriter(const QString &title, const QString &creator);
    ~CairoPageWriter() override;
    CairoPageWriter(const CairoPageWriter &) = delete;
    CairoPageWriter &operator=(const CairoPageWriter &) = delete;

    Canvas &newPage(double width, double height) override;
    QByteArray finish() override;

private:
    // Filled by appendBytes through its address, and incomplete until the surface is finished.
    QByteArray bytes_;
    cairo_surface_t *surface_ = nullptr;
    cairo_t *cr_ = nullptr;
    std::unique_ptr<CairoCanvas> canvas_;
    bool pageOpen_ = false;
};

CairoPageWriter::CairoPageWriter(const QString &title, const QString &creator) {
    // This size holds until newPage() sets the page's own.
    surface_ = cairo_pdf_surface_create_for_stream(appendBytes, &bytes_, 595.28, 841.89);
    cr_ = cairo_create(surface_);
    // The destructor does not run when a constructor throws, so both objects are released here,
    // after the status is read. cairo_create also passes on a failure of the surface, so one test
    // covers both.
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        const cairo_status_t status = cairo_status(cr_);
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
        check(status, "start the PDF document");
    }
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.toUtf8().constData());
    if (!creator.isEmpty()) cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, creator.toUtf8().constData());
    canvas_ = std::make_unique<CairoCanvas>(cr_);
}

// After finish() both pointers are null. Otherwise destroying the surface makes cairo write the
// rest of the file into bytes_, which still exists because members go after this body.
CairoPageWriter::~CairoPageWriter() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

// Returns the same canvas for each page. cairo keeps its graphics state from page to page, so a
// clip or translation not restored carries over.
Canvas &CairoPageWriter::newPage(double width, double height) {
    if (!surface_) throw std::logic_error("the PDF document is already finished");
    if (pageOpen_) {
        // The old page is completed before the size changes: its waiting texts belong on it, and a
        // new size must be set before anything is drawn on the new page.
        canvas_->flush();
        cairo_show_page(cr_);
    }
    cairo_pdf_surface_set_size(surface_, width, height);
    pageOpen_ = true;
    check(cairo_status(cr_), "add a PDF page");
    return *canvas_;
}

QByteArray CairoPageWriter::finish() {
    if (!surface_) throw std::logic_error("the PDF document is already finished");
    // A document without pages gets one blank page.
    if (!pageOpen_) newPage(595.28, 841.89);
    // Ended here: cairo would leave out a last page with nothing drawn on it.
    canvas_->flush();
    cairo_show_page(cr_);
    // Both results are read before their objects are destroyed and checked after both are gone, so
    // a failure leaks nothing and a second call still reports a finished document.
    const cairo_status_t drawing = cairo_status(cr_);
    cairo_destroy(cr_);
    cr_ = nullptr;
    // Writes the end of the file through appendBytes; before this the bytes are not a whole PDF.
    cairo_surface_finish(surface_);
    const cairo_status_t writing = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    check(drawing, "draw the PDF document");
    check(writing, "finish the PDF document");
    // A member is not moved on return by itself; the explicit move avoids sharing or copying the
    // file's bytes.
    return std::move(bytes_);
}

// Takes over the error: the message is copied first, because its text belongs to the error being
// released.
[[noreturn]] void fail(const char *what, zip_error_t *error) {
    const std::string message = std::string("xlsx archive: ") + what + ": " + zip_error_strerror(error);
    zip_error_fini(error);
    throw std::runtime_error(message);
}

// The entries deflated in order into an archive in memory, returned as bytes.
QByteArray zipped(const QList<std::pair<QByteArray, QByteArray>> &entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) fail("buffer", &error);
    // On success the archive takes over the buffer's reference; on failure it remains with the
    // caller, which frees it.
    zip_t *archive = zip_open_from_source(buffer, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        fail("open", &error);
    }
    // The buffer outlives the archive: its bytes are read after zip_close.
    zip_source_keep(buffer);
    // Does not return, as fail() throws. The codes are copied before the archive that holds them
    // is discarded, and freeing the buffer drops the extra reference kept above.
    const auto abandon = [&](const char *what) {
        zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), zip_error_code_system(zip_get_error(archive)));
        zip_discard(archive);
        zip_source_free(buffer);
        fail(what, &error);
    };
    // Deflated at the fastest level: a sheet of many rows is mostly compressing time at the
    // default, for a file about a fifth smaller.
    for (const auto &[name, data] : entries) {
        // The bytes are not copied, and libzip reads them in zip_close, so `entries` must stay
        // unchanged until then.
        zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (!source) abandon("entry");
        // The archive owns the source once it is added; after a failure it must be freed here.
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            abandon("add");
        }
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0
            || zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, 0100644u << 16) < 0)
            abandon("entry options");
    }
    // The entries are compressed and written here. A failed close leaves the archive open, so it
    // still has to be discarded.
    if (zip_close(archive) < 0) abandon("close");

    QByteArray bytes;
    // One flag for all the nested steps, so closing and freeing happen in one place whichever step
    // fails. A short read counts as a failure too.
    bool read = false;
    if (zip_source_open(buffer) == 0) {
        if (zip_source_seek(buffer, 0, SEEK_END) == 0) {
            const zip_int64_t size = zip_source_tell(buffer);
            if (size >= 0 && zip_source_seek(buffer, 0, SEEK_SET) == 0) {
                bytes.resize(qsizetype(size));
                read = zip_source_read(buffer, bytes.data(), zip_uint64_t(size)) == size;
            }
        }
        zip_source_close(buffer);
    }
    // Copied before the buffer that holds the error is freed.
    if (!read) zip_error_set(&error, zip_error_code_zip(zip_source_error(buffer)), zip_error_code_system(zip_source_error(buffer)));
    zip_source_free(buffer);
    if (!read) fail("read back", &error);
    zip_error_fini(&error);
    return bytes;
}

class CairoDocumentEngine final : public DocumentEngine {
public:
    std::unique_ptr<pdf::PageWriter> openPdf(const QString &title, const QString &creator) const override {
        return std::make_unique<CairoPageWriter>(title, creator);
    }
    std::unique_ptr<pdf::ShapedText> shape(const QString &text, const Font &font, double wrapWidth) const override {
        return std::make_unique<PangoShapedText>(text, font, wrapWidth);
    }
    QStringList fontFamilies() const override {
        PangoFontFamily **families = nullptr;
        int count = 0;
        pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
        QStringList installed;
        for (int i = 0; i < count; ++i) installed << QString::fromUtf8(pango_font_family_get_name(families[i]));
        // Frees the array alone; the families in it belong to the font map.
        g_free(families);
        return installed;
    }
    QByteArray zip(const QList<std::pair<QByteArray, QByteArray>> &entries) const override { return zipped(entries); }
};

// A static object, so the pointer given out below is not to be deleted.
CairoDocumentEngine cairoEngine;

} // namespace

DocumentEngine *orvaneDocumentsModule() { return &cairoEngine; }

// Built into libapp.so the module is there from the start.
[[maybe_unused]] static const bool cairoRegistered =
    (provideLibraryModule(LibraryModule::documents, orvaneDocumentsModule()), true);
