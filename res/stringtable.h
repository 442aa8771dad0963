// The application's string table: every user-visible text of the main window and its actions.
#pragma once

// One entry of the string table: a numeric identifier and its text.
struct ResString {
    int id;
    const char* text;
};

// The identifiers are mostly consecutive, but they jump at 130 and again for IDS_PRINT_FAILED. Any
// new entry needs a value no other entry uses, and a matching line in kStringTable.
enum ResStringId : int {
    IDS_ABOUTBOX = 101,
    IDS_OPEN_FILTER = 102,
    IDS_COLUMN_FILENAME = 103,
    IDS_COLUMN_FILESIZE = 104,
    IDS_SAVE_FILTER = 105,
    IDS_NOT_TNEF = 106,
    IDS_CAPTION = 107,
    IDS_NO_TEMP_FOLDER = 108,
    IDS_CONFIRM_RUN = 109,
    IDS_SAVE_ALL_REPLACE = 110,
    IDS_SAVE_ALL_TITLE = 111,
    IDS_WRITE_FAILED = 112,
    IDS_WRITE_FAILED_MORE = 113,
    IDS_NO_TNEF_PART = 114,
    IDS_MAIL_REFUSED = 115,
    IDS_SAVE_FAILED = 130,
    IDS_SAVE_ALL_DONE = 131,
    IDS_SAVE_ALL_NOT_SAVED = 132,
    IDS_CANNOT_OPEN = 133,
    IDS_LOADING = 134,
    IDS_EDITED_FILES = 135,
    IDS_OPEN_FILTER_MORE = 136,
    IDS_SAVE_SELECTED_TITLE = 137,
    IDS_EDITED_TITLE = 138,
    IDS_CANCEL_LOAD = 139,
    IDS_ITEM_DAMAGED = 140,
    IDS_PRINT_FAILED = 61702,
};

// The entries follow the order of ResStringId. The filter texts separate description and pattern
// with '|', and each ends in "||\n". Texts such as IDS_SAVE_ALL_DONE carry the placeholders %1 to
// %3, in the numbers their text uses.
inline constexpr ResString kStringTable[] = {
    { IDS_ABOUTBOX, "&About..." },
    { IDS_OPEN_FILTER, "Winmail Files(*.dat)|*.dat|All Files (*.*)|*.*||\n" },
    { IDS_COLUMN_FILENAME, "Filename" },
    { IDS_COLUMN_FILESIZE, "File size" },
    { IDS_SAVE_FILTER, "All Files (*.*)|*.*||\n" },
    { IDS_NOT_TNEF, "The file format isn't winmail.dat(MS-TNEF)! " },
    { IDS_CAPTION, "Tarnwick" },
    { IDS_NO_TEMP_FOLDER, "Cannot create a temporary folder for the files of this message." },
    { IDS_CONFIRM_RUN,
        "\"%1\" is of the type \"%2\", which can run programs on this computer.\n\nOpen it anyway?" },
    { IDS_SAVE_ALL_REPLACE, "\"%1\" already exists.\nDo you want to replace it?" },
    { IDS_SAVE_ALL_TITLE, "Save all files in" },
    { IDS_WRITE_FAILED, "These files of the message could not be extracted:\n\n%1" },
    { IDS_WRITE_FAILED_MORE, "... and %1 more." },
    { IDS_NO_TNEF_PART, "This e-mail has no winmail.dat (TNEF) attachment." },
    { IDS_MAIL_REFUSED,
        "This e-mail has too many parts, or parts nested too deeply, to be read safely. Nothing was "
        "opened." },
    { IDS_SAVE_FAILED, "Cannot save \"%1\":\n%2" },
    { IDS_SAVE_ALL_DONE, "%1 of %2 files saved in \"%3\"." },
    { IDS_SAVE_ALL_NOT_SAVED, "Not saved:\n%1" },
    { IDS_CANNOT_OPEN, "Cannot open \"%1\":\n%2" },
    { IDS_LOADING, "Reading \"%1\"..." },
    { IDS_EDITED_FILES,
        "These files were changed after they were opened from the message:\n\n%1\n\n"
        "Save them before they are removed?" },
    { IDS_OPEN_FILTER_MORE,
        "TNEF files (*.tnef)|*.tnef|All TNEF files (*.dat *.tnef)|*.dat;*.tnef|E-mail messages (*.eml)|*.eml|"
        "Outlook items (*.msg)|*.msg||\n" },
    { IDS_SAVE_SELECTED_TITLE, "Save the selected files in" },
    { IDS_EDITED_TITLE, "Save the changed files in" },
    { IDS_CANCEL_LOAD, "Cancel" },
    { IDS_ITEM_DAMAGED, "The Outlook item is damaged: nothing of it could be read." },
    { IDS_PRINT_FAILED, "Could not start print job." },
};
