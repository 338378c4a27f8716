// One TOCR job on a page file, as the program runs it (no deskew, lines
// removed, one block), and what it read as lines of words with their
// character boxes.
#pragma once

#include "TOCRDllDYNAMIQUE.h"
#include "tst_engine_pages.h"

namespace pages {

// What a TOCR job read, as lines of words with their character boxes
// (`sectioning`: the page segmented into blocks, instead of one block).
inline QVector<ReadLine> tocr_lines(TOCR4& tocr, const QString& file, std::int32_t type, QString* fault,
                                    bool sectioning = false) {
    QVector<ReadLine> lines;
    std::int32_t job = -1;
    if (tocr.TOCRSetErrorMode(-1, 1) != 0 || tocr.TOCRInitialise(job) != 0) {
        *fault = QStringLiteral("no job");
        return lines;
    }
    const QByteArray name = QFile::encodeName(file);
    TTOCRJobInfo info;
    std::memset(&info, 0, sizeof info);
    info.JobType = type;
    info.InputFile = name.constData();
    // The program's default options: no deskew, lines removed, one block.
    info.ProcessOptions.StructId = 2;
    info.ProcessOptions.DeskewOff = -1;
    info.ProcessOptions.SectioningOn = sectioning ? -1 : 0;
    std::int32_t status = 0, size = 0;
    if (tocr.TOCRDoJob(job, info) != 0 || tocr.TOCRWaitForJob(job, status) != 0 || status != TOCRJOBSTATUS_DONE ||
        tocr.TOCRGetJobResults(job, size, nullptr) != 0 || size < static_cast<std::int32_t>(sizeof(TTOCRResultsHeader))) {
        *fault = QStringLiteral("job failed, status %1 size %2").arg(status).arg(size);
        tocr.TOCRShutdown(job);
        return lines;
    }
    QByteArray raw(size + 1, '\0');
    tocr.TOCRGetJobResults(job, size, raw.data());
    tocr.TOCRShutdown(job);
    TTOCRResultsHeader header;
    std::memcpy(&header, raw.constData(), sizeof header);
    ReadLine line;
    ReadWord word;
    for (int i = 0; i < header.NumItems; ++i) {
        TTOCRResultsItem it;
        std::memcpy(&it, raw.constData() + sizeof header + i * sizeof it, sizeof it);
        if (it.OCRCha == 32 || it.OCRCha == 13) {
            if (!word.chars.isEmpty()) line.words << word;
            word = ReadWord{};
            if (it.OCRCha == 13) {
                if (!line.words.isEmpty()) lines << line;
                line = ReadLine{};
            }
            continue;
        }
        ReadChar c;
        c.text = QString(QChar(static_cast<char16_t>(it.OCRCha)));
        c.box = QRect(it.XPos, it.YPos, it.XDim, it.YDim);
        word.text += c.text;
        word.chars << c;
    }
    if (!word.chars.isEmpty()) line.words << word;
    if (!line.words.isEmpty()) lines << line;
    return lines;
}

}  // namespace pages
