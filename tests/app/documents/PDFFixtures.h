// PDF files for the viewer's tests: three pages written with QPdfWriter (the second landscape with
// a wide black bar, the third with a link), and copies changed with libqpdf: stored rotations, a
// password, a filled signature field.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QTextDocument>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>

namespace pdffixtures {

inline const QString UserPassword = QStringLiteral("open sesame");

inline QString pageText(int page)
{
    return QStringLiteral("Page %1 of the fixture").arg(page + 1);
}

// Three A4 pages at 72 dots per inch, so drawing is in points.
inline bool writeThreePages(const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    painter.drawText(QPointF(60, 80), pageText(0));
    painter.fillRect(QRectF(60, 120, 120, 500), Qt::darkBlue);

    writer.setPageOrientation(QPageLayout::Landscape);
    writer.newPage();
    painter.drawText(QPointF(60, 60), pageText(1));
    painter.fillRect(QRectF(60, 100, 700, 300), Qt::black);

    writer.setPageOrientation(QPageLayout::Portrait);
    writer.newPage();
    QTextDocument text;
    text.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    text.setHtml(pageText(2) +
                 QStringLiteral("<p><a href=\"https://example.com/\">A link</a></p>"));
    painter.translate(60, 60);
    text.drawContents(&painter);
    return painter.end();
}

// Opens `in` with libqpdf, lets `change` work on it, writes `out`.
inline bool rewrite(const QString &in, const QString &out,
                    const std::function<void(QPDF &, QPDFWriter *)> &change,
                    const std::function<void(QPDFWriter &)> &configure = {})
{
    try {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(in).constData());
        change(pdf, nullptr);
        // The writer keeps the name's pointer, not a copy (it seeds the file's ID from it): the
        // name must outlive the writer.
        const QByteArray outName = QFile::encodeName(out);
        QPDFWriter writer(pdf, outName.constData());
        if (configure)
            configure(writer);
        writer.write();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

inline bool setRotations(const QString &in, const QString &out, const QList<int> &rotations)
{
    return rewrite(in, out, [&](QPDF &pdf, QPDFWriter *) {
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        for (size_t i = 0; i < pages.size() && qsizetype(i) < rotations.size(); ++i) {
            if (rotations.at(qsizetype(i)) != 0)
                pages[i].getObjectHandle().replaceKey(
                    "/Rotate", QPDFObjectHandle::newInteger(rotations.at(qsizetype(i))));
        }
    });
}

inline bool encrypt(const QString &in, const QString &out)
{
    return rewrite(
        in, out, [](QPDF &, QPDFWriter *) {},
        [](QPDFWriter &writer) {
            writer.setR6EncryptionParameters(UserPassword.toUtf8().constData(), "owner secret",
                                             true, true, true, true, true, true, qpdf_r3p_full,
                                             true);
        });
}

// A signature field with a value on the first page, as a signing program leaves it.
inline bool sign(const QString &in, const QString &out)
{
    return rewrite(in, out, [](QPDF &pdf, QPDFWriter *) {
        QPDFObjectHandle value = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
            "/ByteRange [0 0 0 0] /Contents <00000000> >>"));
        QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /FT /Sig /T (Signature1) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] "
            "/F 132 >>"));
        field.replaceKey("/V", value);
        QPDFObjectHandle page = QPDFPageDocumentHelper(pdf).getAllPages().front().getObjectHandle();
        field.replaceKey("/P", page);
        if (!page.getKey("/Annots").isArray())
            page.replaceKey("/Annots", QPDFObjectHandle::newArray());
        page.getKey("/Annots").appendItem(field);
        QPDFObjectHandle form = QPDFObjectHandle::newDictionary();
        form.replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
        form.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));
        pdf.getRoot().replaceKey("/AcroForm", form);
    });
}

struct PageFacts
{
    // The stored value as it stands in the file (0 when absent).
    long long rotate = 0;
    QList<QByteArray> links;
};

// Per page: the stored rotation and the targets of its link annotations, as libqpdf reads them.
inline QList<PageFacts> readPages(const QString &path, const QString &password = {},
                                  bool *encrypted = nullptr)
{
    QList<PageFacts> facts;
    QPDF pdf;
    const QByteArray pass = password.toUtf8();
    pdf.processFile(QFile::encodeName(path).constData(),
                    pass.isEmpty() ? nullptr : pass.constData());
    if (encrypted)
        *encrypted = pdf.isEncrypted();
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        PageFacts fact;
        QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
        if (rotate.isInteger())
            fact.rotate = rotate.getIntValue();
        QPDFObjectHandle annots = page.getObjectHandle().getKey("/Annots");
        if (annots.isArray()) {
            for (QPDFObjectHandle annot : annots.aitems()) {
                if (annot.getKey("/Subtype").isNameAndEquals("/Link")) {
                    QPDFObjectHandle action = annot.getKey("/A");
                    fact.links.append(
                        action.isDictionary() && action.getKey("/URI").isString()
                            ? QByteArray::fromStdString(action.getKey("/URI").getStringValue())
                            : QByteArray("(no URI)"));
                }
            }
        }
        facts.append(fact);
    }
    return facts;
}

} // namespace pdffixtures
