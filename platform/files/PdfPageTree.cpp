#include "platform/files/PdfPageTree.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <exception>
#include <set>
#include <vector>

namespace platform {

namespace {

// Walks with a stack of its own: a deep chain of nodes cannot exhaust the thread's stack.
bool eachNodeReachedOnce(QPDF &pdf)
{
    QPDFObjectHandle catalog = pdf.getRoot();
    // The catalog counts as reached: a tree that lists it among its kids goes round.
    std::set<QPDFObjGen> reached {catalog.getObjGen()};
    std::vector<QPDFObjectHandle> pending {catalog.getKey("/Pages")};
    while (!pending.empty()) {
        QPDFObjectHandle node = pending.back();
        pending.pop_back();
        if (!node.isDictionary())
            continue;
        if (node.isIndirect() && !reached.insert(node.getObjGen()).second)
            return false;
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray())
            continue;
        for (QPDFObjectHandle &kid : kids.aitems())
            pending.push_back(kid);
    }
    return true;
}

} // namespace

bool pdfPageTreeIsSound(const QByteArray &data, const QString &password)
{
    const QByteArray pass = password.toUtf8();
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("document", data.constData(), size_t(data.size()),
                              pass.isEmpty() ? nullptr : pass.constData());
        return eachNodeReachedOnce(pdf);
    } catch (const QPDFExc &exception) {
        return exception.getErrorCode() == qpdf_e_password;
    } catch (const std::exception &) {
        return false;
    }
}

bool pdfPageTreeIsSound(QIODevice *device, const QString &password)
{
    if (!device || !device->seek(0))
        return false;
    const QByteArray data = device->readAll();
    const bool sound = pdfPageTreeIsSound(data, password);
    return device->seek(0) && sound;
}

} // namespace platform
