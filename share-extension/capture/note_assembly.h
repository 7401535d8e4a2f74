#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// The pure steps of turning gathered pieces into a note.
namespace kavro {

// Text pieces, then recognised blocks, each trimmed; empty pieces and repeats (same text under
// canonical equivalence; case and inner spaces count) dropped; joined with blank lines.
QString assembleNote(const std::vector<QString>& textParts, const std::vector<QString>& ocrParts);

// Lines over all recognised blocks, repeats included. A block counts its non-empty lines, so a
// CR LF pair ends one line, not two.
qint64 countRecognisedLines(const std::vector<QString>& ocrParts);

}  // namespace kavro
