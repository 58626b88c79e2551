// The texts that the GUI program itself shows (the engine's own are in engine/messages.h).
#pragma once

#include "engine/version.h"

namespace varnoke::gui {

inline constexpr const char kStartBatch[] = "Start Batch!\n";
inline constexpr const char kEndBatch[] = "\nEnd Batch!\n";

// The Run Batch dialog and the question when it is cancelled.
inline constexpr const char kBatchFileTitle[] = "Please select the batch file.";
inline constexpr const char kTxtFilesDisplay[] = "TXT Files (*.txt)";
inline constexpr const char kTxtFilesPattern[] = "*.txt";
inline constexpr const char kAbortOperation[] =
    "Abort operation?\nClick OK to continue or Cancel to abort operation.";

// Menus: '&' marks the mnemonic.
inline constexpr const char kMenuFile[] = "&File";
inline constexpr const char kMenuRunBatch[] = "&Run &Batch";
inline constexpr const char kMenuStop[] = "&Stop";
inline constexpr const char kMenuExit[] = "&Exit";
inline constexpr const char kMenuHelp[] = "&Help";
inline constexpr const char kMenuDocumentation[] = "&Documentation";
inline constexpr const char kMenuAbout[] = "&About";
// A recent batch file's item: its number (1 to 9) as the mnemonic, then its path.
inline constexpr const char kMenuRecentFormat[] = "&%d %s";

// Help.
inline constexpr const char kAboutCaption[] = "About Varnoke";
inline constexpr const char kAboutText[] =
    "Varnoke Data Extractor/Injector\n"
    "Version " VARNOKE_VERSION "\n"
    "Written by the Varnoke developers";
inline constexpr const char kDocumentationFile[] = "Varnoke.html";
inline constexpr const char kDocumentationCaption[] = "Documentation";
// Followed by the folders searched, one a line.
inline constexpr const char kDocumentationMissing[] =
    "The documentation file Varnoke.html was not found. Folders searched:";
inline constexpr const char kDocumentationNotOpened[] = "The documentation could not be opened:";

}  // namespace varnoke::gui
