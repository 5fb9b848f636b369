// Small PDF files written as text, their page trees as a test wants them: sound, or going round
// (a node among its own kids, two nodes each other's kid, the catalog among the kids), or sharing
// a node. Each has a correct cross-reference table unless asked for a broken one, which readers
// rebuild by scanning the file.
#pragma once

#include <QByteArray>
#include <QList>

namespace fixtures {

// A file of these objects, numbered from 1; object 1 is the catalog.
inline QByteArray pdfOfObjects(const QList<QByteArray> &objects, bool brokenXref = false)
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) {
        // Off by a few bytes, each entry lands inside the object before.
        out += QByteArray::number(brokenXref ? offset + 7 : offset).rightJustified(10, '0') +
            " 00000 n \n";
    }
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
        " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

inline const QByteArray CatalogObject = "<< /Type /Catalog /Pages 2 0 R >>";
inline const QByteArray PageObject = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";

// One page below the root node.
inline QByteArray onePagePdf()
{
    return pdfOfObjects({CatalogObject, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", PageObject});
}

// The root node lists itself before its page: Qt's PDF library counts its pages for ever.
inline QByteArray selfHoldingPdf(bool brokenXref = false)
{
    return pdfOfObjects(
        {CatalogObject, "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>", PageObject}, brokenXref);
}

// The root node's kid lists the root node again.
inline QByteArray twoNodeLoopPdf()
{
    return pdfOfObjects({CatalogObject, "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 2 >>",
                         PageObject, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>"});
}

// The root node lists the catalog, which lists the root node.
inline QByteArray catalogLoopPdf()
{
    return pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R /Kids [2 0 R] >>",
                         "<< /Type /Pages /Kids [1 0 R 3 0 R] /Count 2 >>", PageObject});
}

// Every level lists the next twice: no loop, and yet 2^depth pages to anyone who walks it.
inline QByteArray sharedNodesPdf(int depth = 40)
{
    QList<QByteArray> objects {CatalogObject};
    for (int level = 0; level < depth; ++level) {
        const QByteArray next = QByteArray::number(level + 3);
        objects.append("<< /Type /Pages /Kids [" + next + " 0 R " + next + " 0 R] >>");
    }
    objects.append("<< /Type /Page /MediaBox [0 0 200 200] >>");
    return pdfOfObjects(objects);
}

} // namespace fixtures
