/*
 * Draws flat pictures through projective maps into a 32-bit frame. draw() first turns each usable
 * picture into an inverse map, a range of frame rows and one pixel span per row, and notes which
 * frame pixels the opaque ones surely cover. Then drawRows goes back to front over the rows, cuts
 * each span down to what nearer pictures leave visible, and samples and blends only that. When no
 * step has a paint callback, inBands shares the rows out between this thread and a pool thread,
 * which both read the prepared tables and write separate rows; otherwise all is drawn in step
 * order on this thread.
 */
#include "LHCoverFlowPerspectivePainter.h"

#include <QThreadPool>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace {

// A run of frame pixels on one row, [from, to).
struct Span
{
    int from = 0;
    int to = 0;
    bool isEmpty() const { return to <= from; }
};

// From frame pixels back to picture pixels, scaled so that w is positive on the picture.
struct InverseMap
{
    // Named as in QTransform: x = m11 * X + m21 * Y + m31 and y = m12 * X + m22 * Y + m32, both
    // divided by w = m13 * X + m23 * Y + m33, for a frame point (X, Y).
    double m11, m12, m13, m21, m22, m23, m31, m32, m33;
};

// Answers false for a map that cannot be inverted or that puts the picture's centre at w <= 0,
// behind the projection; draw() then leaves the picture out.
bool inverseFor(const LHCoverFlowPerspectivePainter::Picture &picture, InverseMap *out)
{
    // A picture only moved lands on whole pixels, as QPainter blits it.
    const QTransform t = picture.toFrame.type() <= QTransform::TxTranslate
        ? QTransform::fromTranslate(qRound(picture.toFrame.dx()), qRound(picture.toFrame.dy()))
        : picture.toFrame;
    bool invertible = false;
    const QTransform inverse = t.inverted(&invertible);
    if (!invertible)
        return false;
    const double cx = picture.pixels.width() / 2.0;
    const double cy = picture.pixels.height() / 2.0;
    const double w = t.m13() * cx + t.m23() * cy + t.m33();
    if (!(w > 0))
        return false;
    // Where the picture's centre lands in the frame, a point surely on the picture, used below to
    // test the sign of the inverse's w.
    const double x = (t.m11() * cx + t.m21() * cy + t.m31()) / w;
    const double y = (t.m12() * cx + t.m22() * cy + t.m32()) / w;
    // A projective matrix and its negation are the same map; keep the one with w > 0 inside.
    const double sign = inverse.m13() * x + inverse.m23() * y + inverse.m33() < 0 ? -1 : 1;
    *out = {sign * inverse.m11(), sign * inverse.m12(), sign * inverse.m13(),
            sign * inverse.m21(), sign * inverse.m22(), sign * inverse.m23(),
            sign * inverse.m31(), sign * inverse.m32(), sign * inverse.m33()};
    return true;
}

// The frame pixels of row `y` whose centres map into [x0, x1] x [y0, y1] of the picture.
Span spanOnRow(const InverseMap &m, int y, double x0, double y0, double x1, double y1, int width)
{
    // At a fixed row the map is linear in x before the division, so the part that depends on y is
    // worked out once: x-numerator m11 * x + bx, y-numerator m12 * x + by, and w = m13 * x + bw.
    const double cy = y + 0.5;
    const double bx = m.m21 * cy + m.m31;
    const double by = m.m22 * cy + m.m32;
    const double bw = m.m23 * cy + m.m33;
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    bool none = false;
    // Keeps the centres x with a * x + b >= 0.
    const auto keep = [&](double a, double b) {
        if (a > 0)
            lo = std::max(lo, -b / a);
        else if (a < 0)
            hi = std::min(hi, -b / a);
        else if (b < 0)
            none = true;
    };
    // w must be clearly positive. That also lets the four bounds that follow be multiplied through
    // by w: "source x >= x0" becomes (m11 - x0 * m13) * x + (bx - x0 * bw) >= 0, with no division
    // and no flipped inequality.
    keep(m.m13, bw - 1e-9);
    keep(m.m11 - x0 * m.m13, bx - x0 * bw);
    keep(x1 * m.m13 - m.m11, x1 * bw - bx);
    keep(m.m12 - y0 * m.m13, by - y0 * bw);
    keep(y1 * m.m13 - m.m12, y1 * bw - by);
    if (none || !(lo <= hi))
        return {};
    // lo and hi bound pixel centres, and pixel x has its centre at x + 0.5. With lo = 10.2 and hi
    // = 14.5 the run is ceil(9.7) = 10 to floor(14.0) + 1 = 15, that is pixels 10 to 14. Clipping
    // to the frame happens in double, before the cast, as the bounds may be infinite.
    const double from = std::max(0.0, std::ceil(lo - 0.5));
    const double to = std::min(double(width), std::floor(hi - 0.5) + 1);
    if (!(from < to))
        return {};
    return {int(from), int(to)};
}

// The frame rows the picture can touch.
Span rowsOf(const LHCoverFlowPerspectivePainter::Picture &picture, int height)
{
    const QTransform &t = picture.toFrame;
    const double w = picture.pixels.width();
    const double h = picture.pixels.height();
    double top = std::numeric_limits<double>::infinity();
    double bottom = -top;
    for (const auto &[x, y] : {std::pair(0.0, 0.0), {w, 0.0}, {w, h}, {0.0, h}}) {
        // With a corner at w <= 0 the projected corners no longer bound the picture, so every row
        // is taken and spanOnRow finds the empty ones.
        const double pw = t.m13() * x + t.m23() * y + t.m33();
        if (!(pw > 0))
            return {0, height};
        const double py = (t.m12() * x + t.m22() * y + t.m32()) / pw;
        top = std::min(top, py);
        bottom = std::max(bottom, py);
    }
    // Has a row to spare at the bottom. Too many rows cost only an empty span each, while too few
    // would cut the picture off.
    return {int(std::clamp(std::floor(top), 0.0, double(height))),
            int(std::clamp(std::ceil(bottom) + 1, 0.0, double(height)))};
}

// Multiplies all four bytes of `x` by a / 255, rounded, two bytes at a time in 16-bit lanes. For a
// byte of 128 and a = 128: 16384 + 64 + 128 = 16576, shifted right by 8 gives 64. With a = 255
// every byte stays as it is.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// Premultiplied source over destination.
inline void blend(quint32 *d, quint32 s)
{
    // `s` must be premultiplied: its channels then never exceed its alpha, and what is left of the
    // destination is at most 255 - alpha, so the sum cannot carry into the next byte.
    // Half-transparent 0x80808080 over white gives 128 + 127 = 255 per channel.
    const quint32 alpha = s >> 24;
    if (alpha == 255)
        *d = s;
    else if (alpha != 0)
        *d = s + byteMul(*d, 255 - alpha);
}

// The general way to draw the pixels [from, to) of a row, for maps where the source column changes
// from row to row. The run must lie inside the span from spanOnRow, which keeps w above zero for
// the divisions.
void drawRun(const InverseMap &m, const quint32 *const *sourceRows, int sourceWidth,
             int sourceHeight, quint32 constAlpha, int y, int from, int to, quint32 *row)
{
    const double cy = y + 0.5;
    const double bx = m.m21 * cy + m.m31;
    const double by = m.m22 * cy + m.m32;
    const double bw = m.m23 * cy + m.m33;
    const int maxX = sourceWidth - 1;
    const int maxY = sourceHeight - 1;
    const auto sample = [&](double tx, double ty) {
        // Cutting off the fraction picks the pixel that contains the point: 12.7 reads pixel 12.
        // The clamp is needed because spans include the far edge, so a centre that maps to exactly
        // 100 in a picture 100 wide must read pixel 99.
        const int px = std::clamp(int(tx), 0, maxX);
        const int py = std::clamp(int(ty), 0, maxY);
        return sourceRows[py][px];
    };
    if (m.m13 == 0) {
        // Affine along the row: one division for all of it.
        const double iw = 1.0 / bw;
        for (int x = from; x < to; ++x) {
            const double cx = x + 0.5;
            quint32 s = sample((m.m11 * cx + bx) * iw, (m.m12 * cx + by) * iw);
            if (constAlpha != 255)
                s = byteMul(s, constAlpha);
            blend(row + x, s);
        }
        return;
    }
    for (int x = from; x < to; ++x) {
        const double cx = x + 0.5;
        const double iw = 1.0 / (m.m13 * cx + bw);
        quint32 s = sample((m.m11 * cx + bx) * iw, (m.m12 * cx + by) * iw);
        if (constAlpha != 255)
            s = byteMul(s, constAlpha);
        blend(row + x, s);
    }
}

// A map that keeps the frame's columns (a layer turned about its vertical axis): each column
// reads one column of the picture at one scale, so the division is made once per column.
struct ColumnTable
{
    int first = 0;
    std::vector<int> sourceX;
    std::vector<double> yAtZero;
    std::vector<double> yStep;
};

// Only for maps with m21 and m23 zero. Then w and the source x depend on the frame column alone,
// and the source y is linear in the row centre: yAtZero + yStep * cy. An empty or reversed range
// gives empty tables.
void fillColumnTable(const InverseMap &m, int sourceWidth, int from, int to, ColumnTable *table)
{
    table->first = from;
    const size_t count = size_t(std::max(0, to - from));
    table->sourceX.resize(count);
    table->yAtZero.resize(count);
    table->yStep.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const double cx = double(from) + double(i) + 0.5;
        const double iw = 1.0 / (m.m13 * cx + m.m33);
        table->sourceX[i] = std::clamp(int((m.m11 * cx + m.m31) * iw), 0, sourceWidth - 1);
        table->yAtZero[i] = (m.m12 * cx + m.m32) * iw;
        table->yStep[i] = m.m22 * iw;
    }
}

#if defined(__x86_64__)
bool hasAvx2()
{
    // The processor is asked once, on the first call.
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

// The opaque stretches of a run four pixels at a time, the rest pixel by pixel; answers where the
// caller goes on.
__attribute__((target("avx2"))) int drawOpaqueColumnsAvx2(const int *sourceX, const double *yAtZero,
                                                          const double *yStep,
                                                          const quint32 *source, qsizetype stride,
                                                          int maxY, double cy, int from, int to,
                                                          quint32 *row)
{
    // May run only after hasAvx2() said yes, since the target attribute lets this one function use
    // instructions the processor may not have. The three table pointers are indexed by frame x, as
    // in drawColumnRun.
    const __m256d rowCentre = _mm256_set1_pd(cy);
    const __m128i low = _mm_setzero_si128();
    const __m128i high = _mm_set1_epi32(maxY);
    const __m128i rowStride = _mm_set1_epi32(int(stride));
    const __m128i opaque = _mm_set1_epi32(int(0xff000000));
    int x = from;
    // Stops when fewer than four pixels remain. From 10 to 21 it draws 10 to 13 and 14 to 17 and
    // answers 18, leaving three to the caller.
    for (; x + 4 <= to; x += 4) {
        const __m256d at = _mm256_add_pd(_mm256_loadu_pd(yAtZero + x),
                                         _mm256_mul_pd(_mm256_loadu_pd(yStep + x), rowCentre));
        // Truncates and then clamps just as the scalar fetch does, so a pixel reads the same
        // source whichever loop draws it.
        __m128i py = _mm256_cvttpd_epi32(at);
        py = _mm_min_epi32(_mm_max_epi32(py, low), high);
        const __m128i index =
            _mm_add_epi32(_mm_mullo_epi32(py, rowStride),
                          _mm_loadu_si128(reinterpret_cast<const __m128i *>(sourceX + x)));
        const __m128i pixels = _mm_i32gather_epi32(reinterpret_cast<const int *>(source), index, 4);
        // All 16 mask bits are set only if the alpha byte is 255 in all four pixels; then they
        // replace the destination without blending. One translucent pixel sends the group through
        // blend().
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(pixels, opaque), opaque)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(row + x), pixels);
        } else {
            alignas(16) quint32 fetched[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(fetched), pixels);
            for (int i = 0; i < 4; ++i)
                blend(row + x + i, fetched[i]);
        }
    }
    return x;
}
#endif

void drawColumnRun(const ColumnTable &table, const quint32 *source, qsizetype stride,
                   int sourceHeight, quint32 constAlpha, int y, int from, int to, quint32 *row)
{
    const double cy = y + 0.5;
    const int maxY = sourceHeight - 1;
    // Shifted back by the table's first column so that frame x indexes directly; `from` and `to`
    // must therefore stay within the range the table was filled for.
    const int *sourceX = table.sourceX.data() - table.first;
    const double *yAtZero = table.yAtZero.data() - table.first;
    const double *yStep = table.yStep.data() - table.first;
    const auto fetch = [&](int x) {
        const int py = std::clamp(int(yAtZero[x] + yStep[x] * cy), 0, maxY);
        return source[py * stride + sourceX[x]];
    };
    if (constAlpha == 255) {
#if defined(__x86_64__)
        // Most of a thumbnail is opaque: four pixels fetched at once and stored.
        if (hasAvx2())
            from = drawOpaqueColumnsAvx2(sourceX, yAtZero, yStep, source, stride, maxY, cy, from,
                                         to, row);
#endif
        for (int x = from; x < to; ++x)
            blend(row + x, fetch(x));
        return;
    }
    // With a constant alpha below 255 no pixel can end up opaque, so the store without blending
    // never applies. Scaling all four channels alike keeps the pixel premultiplied.
    for (int x = from; x < to; ++x)
        blend(row + x, byteMul(fetch(x), constAlpha));
}

// One thread beside the painting one, kept for the frames that follow.
QThreadPool *bandPool()
{
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool;
        // A task started while the thread is busy waits in the queue. inBands allows for that, as
        // its caller can take every piece itself.
        created->setMaxThreadCount(1);
        // A negative timeout keeps the idle thread alive, so that later frames need not start a
        // new one.
        created->setExpiryTimeout(-1);
        return created;
    }();
    return pool;
}

// A picture that passed the checks in draw(), with the values worked out from it. `picture` points
// into the caller's steps, which must stay unchanged until draw() returns.
struct Prepared
{
    const LHCoverFlowPerspectivePainter::Picture *picture = nullptr;
    InverseMap map {};
    Span rows;
    quint32 constAlpha = 255;
    // Index into the occluders, or -1.
    int occluder = -1;
};

} // namespace

void LHCoverFlowPerspectivePainter::draw(QImage *frame, const QColor &background,
                                         const std::vector<Step> &steps)
{
    const int width = frame->width();
    const int height = frame->height();
    if (width <= 0 || height <= 0)
        return;
    // The background as the frame's pixel.
    QImage sample(1, 1, frame->format());
    // fill() converts the colour to the frame's format, so the bands can write the raw pixel value
    // directly.
    sample.fill(background);
    const quint32 backgroundPixel = *reinterpret_cast<const quint32 *>(sample.constBits());

    // Every picture with its inverse map, back to front; the fully opaque ones also cover what
    // lies behind them.
    std::vector<Prepared> prepared;
    // For each step, the index just past its last prepared picture. Steps without usable pictures
    // get an entry too, repeating the previous end, so that the list can be indexed by step.
    std::vector<std::vector<Prepared>::size_type> stepEnds;
    int occluders = 0;
    for (const Step &step : steps) {
        for (const Picture &picture : step.pictures) {
            Prepared entry;
            if (picture.pixels.isNull() || picture.opacity <= 0 ||
                picture.pixels.format() != QImage::Format_ARGB32_Premultiplied ||
                !inverseFor(picture, &entry.map))
                continue;
            entry.picture = &picture;
            entry.rows = rowsOf(picture, height);
            // Opacity in 255ths: 0.5 becomes qRound(127.5) = 128, and anything above 1 counts as
            // 255.
            entry.constAlpha = quint32(std::clamp(qRound(picture.opacity * 255), 0, 255));
            // Only a picture drawn at full strength can hide others, and its opaque part must be
            // over two pixels each way, as one is dropped on every side. Occluder numbers rise
            // from back to front, which the search for nearer pictures relies on.
            if (entry.constAlpha == 255 && picture.opaquePixels.width() > 2 &&
                picture.opaquePixels.height() > 2)
                entry.occluder = occluders++;
            prepared.push_back(entry);
        }
        stepEnds.push_back(prepared.size());
    }

    // Per occluder and row, the frame pixels it surely covers: its opaque pixels less one on
    // every side, so that rounding never lets a hidden pixel show through.
    std::vector<Span> covered(size_t(occluders) * size_t(height));
    for (const Prepared &entry : prepared) {
        if (entry.occluder < 0)
            continue;
        const QRect opaque = entry.picture->opaquePixels;
        Span *rows = covered.data() + size_t(entry.occluder) * size_t(height);
        for (int y = entry.rows.from; y < entry.rows.to; ++y) {
            Span span = spanOnRow(entry.map, y, opaque.left() + 1, opaque.top() + 1,
                                  opaque.left() + opaque.width() - 1,
                                  opaque.top() + opaque.height() - 1, width);
            // One frame pixel less at each end as well. An unscaled picture at x = 0 with 100
            // opaque columns gives [1, 99) from the reduced rectangle and [2, 98) here. Rows left
            // empty keep the default span, which hides nothing.
            span.from += 1;
            span.to -= 1;
            if (!span.isEmpty())
                rows[y] = span;
        }
    }

    // What drawing each picture needs, made once for all rows.
    struct Ready
    {
        // `spans` starts at the picture's first row, so row y is at y - rows.from. `columns` is
        // filled only when `byColumns` is set.
        std::vector<const quint32 *> sourceRows;
        std::vector<Span> spans;
        ColumnTable columns;
        bool byColumns = false;
        // The first of the nearer pictures that cover something.
        int firstNearer = 0;
    };
    std::vector<Ready> ready(prepared.size());
    for (size_t index = 0; index < prepared.size(); ++index) {
        const Prepared &entry = prepared[index];
        const QImage &pixels = entry.picture->pixels;
        Ready &r = ready[index];
        r.sourceRows.resize(size_t(pixels.height()));
        for (int y = 0; y < pixels.height(); ++y)
            r.sourceRows[size_t(y)] = reinterpret_cast<const quint32 *>(pixels.constScanLine(y));
        // Stays at the occluder count when nothing nearer covers anything, so the search for
        // hiding spans runs zero times.
        r.firstNearer = occluders;
        for (size_t j = index + 1; j < prepared.size(); ++j) {
            if (prepared[j].occluder >= 0) {
                r.firstNearer = prepared[j].occluder;
                break;
            }
        }
        // With these two terms zero, neither the source column nor w changes from row to row, as
        // fillColumnTable requires.
        r.byColumns = entry.map.m21 == 0 && entry.map.m23 == 0;
        r.spans.resize(size_t(std::max(0, entry.rows.to - entry.rows.from)));
        // Starts reversed so that the first span sets both ends. If no row has one, it stays
        // reversed and the column table comes out empty.
        Span reach {width, 0};
        for (int y = entry.rows.from; y < entry.rows.to; ++y) {
            const Span span = spanOnRow(entry.map, y, 0, 0, pixels.width(), pixels.height(), width);
            r.spans[size_t(y - entry.rows.from)] = span;
            if (!span.isEmpty())
                reach = {std::min(reach.from, span.from), std::max(reach.to, span.to)};
        }
        if (r.byColumns)
            fillColumnTable(entry.map, pixels.width(), reach.from, reach.to, &r.columns);
    }

    // The pictures [first, last) on the frame rows [top, bottom).
    const qsizetype stride = frame->bytesPerLine() / 4;
    // Safe to run on two threads at once only for separate row ranges: the prepared data is just
    // read, `hiding` belongs to the call, and only the given rows of `bits` are written.
    const auto drawRows = [&](quint32 *bits, size_t first, size_t last, int top, int bottom) {
        std::vector<Span> hiding;
        for (size_t index = first; index < last; ++index) {
            const Prepared &entry = prepared[index];
            const Ready &r = ready[index];
            const int sw = entry.picture->pixels.width();
            const int sh = entry.picture->pixels.height();
            const qsizetype sourceStride = entry.picture->pixels.bytesPerLine() / 4;
            const auto run = [&](int y, int from, int to, quint32 *row) {
                if (r.byColumns)
                    drawColumnRun(r.columns, r.sourceRows.front(), sourceStride, sh,
                                  entry.constAlpha, y, from, to, row);
                else
                    drawRun(entry.map, r.sourceRows.data(), sw, sh, entry.constAlpha, y, from, to,
                            row);
            };
            for (int y = std::max(top, entry.rows.from); y < std::min(bottom, entry.rows.to); ++y) {
                const Span span = r.spans[size_t(y - entry.rows.from)];
                if (span.isEmpty())
                    continue;
                hiding.clear();
                for (int o = r.firstNearer; o < occluders; ++o) {
                    const Span &c = covered[size_t(o) * size_t(height) + size_t(y)];
                    if (c.from < span.to && c.to > span.from)
                        hiding.push_back(c);
                }
                // Sorted by their left ends, the covered spans can be passed over once from left
                // to right, drawing the gaps between them.
                std::sort(hiding.begin(), hiding.end(),
                          [](const Span &a, const Span &b) { return a.from < b.from; });
                quint32 *row = bits + stride * y;
                int x = span.from;
                // `x` is the first pixel not yet drawn or known to be hidden. For the span [10,
                // 50) behind [5, 20) and [30, 40) this draws [20, 30), and the tail [40, 50)
                // follows after the loop. Taking the maximum keeps `x` from going back when
                // covered spans overlap.
                for (const Span &c : hiding) {
                    if (c.from > x)
                        run(y, x, std::min(c.from, span.to), row);
                    x = std::max(x, c.to);
                    if (x >= span.to)
                        break;
                }
                if (x < span.to)
                    run(y, x, span.to, row);
            }
        }
    };

    const bool painted =
        std::any_of(steps.begin(), steps.end(), [](const Step &step) { return bool(step.paint); });
    if (painted) {
        // QPainter draws in its turn, so everything goes in order on this thread.
        frame->fill(background);
        size_t index = 0;
        for (size_t s = 0; s < steps.size(); ++s) {
            // A step with both a callback and pictures has the callback drawn first. The callback
            // must keep the frame's size and format, since the stride and spans were worked out
            // before it.
            if (steps[s].paint)
                steps[s].paint(frame);
            // bits() is asked for anew in each step, as painting on the image may detach it and
            // move its pixels.
            drawRows(reinterpret_cast<quint32 *>(frame->bits()), index, stepEnds[s], 0, height);
            index = stepEnds[s];
        }
        return;
    }
    // Rows are independent, the background's too.
    auto *bits = reinterpret_cast<quint32 *>(frame->bits());
    // Each band fills its background and then draws all pictures in order, so every row is still
    // painted back to front even though the bands finish in no fixed order.
    inBands(height, 8, [&](int top, int bottom) {
        std::fill(bits + stride * top, bits + stride * bottom, backgroundPixel);
        drawRows(bits, 0, prepared.size(), top, bottom);
    });
}

// `work` may run on both threads at the same time, so calls for different bands must not write to
// the same data.
void LHCoverFlowPerspectivePainter::inBands(int height, int pieces,
                                            const std::function<void(int, int)> &work)
{
    // Both threads take pieces until none is left, so a second core that is busy elsewhere
    // only leaves more of them to this thread instead of holding it up.
    struct Shared
    {
        // The next piece to hand out. It runs past `pieces`, as each thread takes one number too
        // many before it stops.
        std::atomic<int> next {0};
        std::atomic<int> done {0};
        const std::function<void(int, int)> *work = nullptr;
        int height = 0;
        int pieces = 0;
    };
    // Shared with the pool's task, which may start only after this function has returned. It then
    // finds no piece left and touches nothing but this state.
    const auto shared = std::make_shared<Shared>();
    shared->work = &work;
    shared->height = height;
    shared->pieces = std::max(1, pieces);
    const auto takePieces = [](Shared &state) {
        // Neighbouring bands share their bound, so no row is missed or done twice: 100 rows in 8
        // pieces give [0, 12), [12, 25) and so on to [87, 100). With fewer rows than pieces some
        // bands are empty.
        for (int piece; (piece = state.next.fetch_add(1)) < state.pieces;) {
            // `work` is only reached through a piece taken, and the caller waits for those.
            (*state.work)(state.height * piece / state.pieces,
                          state.height * (piece + 1) / state.pieces);
            // Counted after the work is finished. The release pairs with the acquire in the
            // waiting loop, so the caller sees all pixels the other thread wrote.
            state.done.fetch_add(1, std::memory_order_release);
        }
    };
    bandPool()->start([shared, takePieces] { takePieces(*shared); });
    takePieces(*shared);
    // Only pieces the other thread has already taken can still be open here, so the wait lasts at
    // most as long as those take.
    while (shared->done.load(std::memory_order_acquire) < shared->pieces)
        std::this_thread::yield();
}
