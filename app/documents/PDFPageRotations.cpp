/*
 * Reads and rewrites the rotation entries of a PDF held in memory, using qpdf. Both read() and
 * write() parse the bytes afresh through open() and compare rotations in normalized form, so
 * nothing is shared between calls. qpdf reports trouble by throwing; the two functions catch that
 * and turn it into a flag and a message.
 */
#include "documents/PDFPageRotations.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>

namespace PDFPageRotations {

namespace {

// QPDF does not copy the bytes and reads objects from them as they are needed, so `data` must
// outlive the returned object. A wrong password or damaged file throws.
std::unique_ptr<QPDF> open(const QByteArray &data, const QString &password)
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    const QByteArray pass = password.toUtf8();
    pdf->processMemoryFile("document", data.constData(), size_t(data.size()),
                           pass.isEmpty() ? nullptr : pass.constData());
    return pdf;
}

// A missing entry, or one that is not a number, counts as 0; a real such as 90.0 is cut to its
// whole part.
int storedRotation(QPDFPageObjectHelper &page)
{
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (rotate.isInteger())
        return normalizedRotation(rotate.getIntValue());
    if (rotate.isReal())
        return normalizedRotation((long long)(rotate.getNumericValue()));
    return 0;
}

bool hasFilledSignature(QPDF &pdf)
{
    QPDFAcroFormDocumentHelper forms(pdf);
    if (!forms.hasAcroForm())
        return false;
    for (QPDFFormFieldObjectHelper &field : forms.getFormFields()) {
        // An empty signature field is only a place to sign and does not make the file signed.
        if (field.getFieldType() == "/Sig" && !field.getValue().isNull())
            return true;
    }
    return false;
}

} // namespace

// For -90, the quotient -1 becomes (-1 + 4) % 4 = 3, giving 270; 450 gives 5, then 1, then 90.
// Anything between quarter turns is cut toward zero, so 135 gives 90.
int normalizedRotation(long long degrees)
{
    // Quarter turns, as renderers count them.
    const long long quarters = ((degrees / 90) % 4 + 4) % 4;
    return int(quarters * 90);
}

Contents read(const QByteArray &data, const QString &password)
{
    Contents contents;
    try {
        std::unique_ptr<QPDF> pdf = open(data, password);
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(*pdf).getAllPages())
            contents.rotations.append(storedRotation(page));
        contents.isSigned = hasFilledSignature(*pdf);
        contents.ok = true;
    } catch (const std::exception &e) {
        // ok stays false here, though rotations may hold the pages read before the failure.
        contents.message = QString::fromUtf8(e.what());
    }
    return contents;
}

bool write(const QByteArray &data, const QString &password, const QList<int> &rotations,
           QByteArray *written, QString *message)
{
    try {
        std::unique_ptr<QPDF> pdf = open(data, password);
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*pdf).getAllPages();
        // Rotations are matched to pages by position, so a differing count stops the write before
        // anything is changed.
        if (qsizetype(pages.size()) != rotations.size()) {
            if (message)
                *message = QStringLiteral("The page count changed.");
            return false;
        }
        for (size_t i = 0; i < pages.size(); ++i) {
            const int wanted = normalizedRotation(rotations.at(qsizetype(i)));
            // Set on the page itself, which overrides an inherited value without turning the other
            // pages under the same parent. Pages that already agree are not touched.
            if (storedRotation(pages[i]) != wanted)
                pages[i].getObjectHandle().replaceKey("/Rotate",
                                                      QPDFObjectHandle::newInteger(wanted));
        }
        QPDFWriter writer(*pdf);
        writer.setOutputMemory();
        // Streams as they are, object streams and encryption kept.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        writer.setObjectStreamMode(qpdf_o_preserve);
        writer.setPreserveEncryption(true);
        writer.setPreserveUnreferencedObjects(true);
        writer.write();
        // The buffer can be fetched only after write() has finished.
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        if (written)
            *written = QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()),
                                  qsizetype(buffer->getSize()));
        return true;
    } catch (const std::exception &e) {
        if (message)
            *message = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace PDFPageRotations
