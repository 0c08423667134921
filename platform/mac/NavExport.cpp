// The save-as-export dialogs: Navigation Services' save dialog with the plug-in's custom items (a
// format pop-up listing the exporters, an options button, the chosen exporter's settings as text). The
// exporter instance the dialog opens for the chosen format gives the block its settings at the end.
#include "imaging/NavExport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "MacErrors.h"
#include "MacMemory.h"
#include "Menus.h"
#include "QTML.h"
#include "QuickTime.h"
#include "Resources.h"
#include "framework/FourD.h"
#include "framework/utils/StringUtils.h"

// Runs save dialogs in which the user also picks an exporter and its settings. Each param-block
// entry point zeroes a handler, gives it an input and four callbacks, and passes it with a
// catalogue of exporters to RunExportDialog, which hands it to Navigation Services as user data.
// NavExportEventProc gets it back and calls the callbacks: start adds the custom items, format
// swaps the open exporter instance, options shows that instance's own dialog. The settings live in
// the instance while the dialog is up, so they are read into the param block before the instance
// is closed. The image entry points build on the param-block form, and some go on to write the
// file.
short gLastTryWidth = 0;
short gLastTryHeight = 0;

namespace {

// Returned when the catalogue is empty or could not be built, before any dialog appears.
constexpr OSErr kNoExporters = -8961;
constexpr short kCustomWidth = 370, kCustomHeight = 73;
constexpr OSType kBase = FOUR_CHAR_CODE("base");
// The first version of Navigation Services that reports the item a click hit.
constexpr UInt32 kNavReportsItemHit = 0x01108000;

// The count comes from the handle's size, so the handle must hold whole records and nothing else.
// A null handle counts as zero, which RunExportDialog treats like an empty list.
long CountRecords(ExporterInfoHandle h) {
    return h ? long(GetHandleSize(reinterpret_cast<Handle>(h)) / Size(sizeof(ExporterInfo))) : 0;
}

DialogRef DialogOf(NavCBRecPtr cb) {
    return cb && cb->window ? GetDialogFromWindow(cb->window) : nullptr;
}

// The dialog item number of the first added item less one, when the custom items are there.
bool FirstItem(NavCBRecPtr cb, DialogItemIndex* first) {
    *first = 0;
    DialogRef dialog = DialogOf(cb);
    if (!dialog || NavCustomControl(cb->context, kNavCtlGetFirstControlID, first) != noErr) return false;
    // Adding the list may have failed, so the dialog must be long enough to hold the settings
    // item. If first is 10 and that item is number 3, at least 13 items are needed.
    return CountDITL(dialog) >= *first + kNavExportSettingsItem;
}

// Call it only after FirstItem has succeeded: the dialog is not checked for null here. Since first
// is one less than the first added item, item counts from 1. Null means the item has no control,
// and callers then skip their work.
ControlRef ItemControl(NavCBRecPtr cb, DialogItemIndex first, short item) {
    ControlRef control = nullptr;
    if (GetDialogItemAsControl(DialogOf(cb), DialogItemIndex(first + item), &control) != noErr)
        return nullptr;
    return control;
}

void EnableOptions(NavCBRecPtr cb, bool enabled) {
    DialogItemIndex first;
    if (!FirstItem(cb, &first)) return;
    // For a whole control, the "no part" code makes it active and the inactive part code dims it.
    if (ControlRef options = ItemControl(cb, first, kNavExportOptionsItem))
        HiliteControl(options, enabled ? kControlNoPart : kControlInactivePart);
}

// Shows the text (at most 255 characters) in the settings item, changed while the item is hidden.
void ShowSettingsText(NavCBRecPtr cb, const char* text) {
    DialogItemIndex first;
    if (!FirstItem(cb, &first)) return;
    DialogRef dialog = DialogOf(cb);
    const DialogItemIndex index = DialogItemIndex(first + kNavExportSettingsItem);
    DialogItemType type;
    Handle item = nullptr;
    Rect box;
    GetDialogItem(dialog, index, &type, &item, &box);
    if (!item) return;
    Str255 line;
    CopyC2PStrN(text, line, 255);
    HideDialogItem(dialog, index);
    SetDialogItemText(item, line);
    ShowDialogItem(dialog, index);
}

// The dialog's file name takes the extension: the old one goes (unless nothing would remain), the new
// one, when there is one, is appended, and the whole name is selected.
void SetFileNameExtension(NavCBRecPtr cb, OSType extension) {
    // Four characters of the type plus a terminator, which is set again below after the
    // conversion.
    char ext[5] = {};
    GetOSTypeExtention(extension, ext);
    ext[4] = 0;
    LowerCStr(ext);
    Str255 name;
    name[0] = 0;
    if (NavCustomControl(cb->context, kNavCtlGetEditFileName, name) != noErr) return;
    int dot = 0;
    // The search runs backwards and stops at the last dot, so only the final extension is
    // replaced. For "photo.old.tif" dot is 10, the length becomes 9 and "photo.old" remains; with
    // the extension "jpg" the result is "photo.old.jpg".
    for (int i = name[0]; i >= 1 && !dot; --i)
        if (name[i] == '.') dot = i;
    if (dot == 1) return; // only an extension: left alone
    if (dot > 1) name[0] = UInt8(dot - 1);
    if (ext[0]) {
        CatC2PStr(".", name);
        CatC2PStr(ext, name);
    }
    NavCustomControl(cb->context, kNavCtlSetEditFileName, name);
    // The end lies far beyond the longest possible Pascal string, so the selection covers the
    // whole name without measuring it.
    ControlEditTextSelectionRec all = {0, 32767};
    NavCustomControl(cb->context, kNavCtlSelectEditFileName, &all);
}

void ShowMovieSettings(NavCBRecPtr cb, NavExportHandler* handler) {
    // Zeroed first, so if the call writes nothing the settings item is cleared instead of showing
    // stray bytes.
    char text[256] = {};
    QTUtils_GetMovieExportSettingsAsText(handler->exporter, text, sizeof text);
    ShowSettingsText(cb, text);
}

// An image exporter's lines as one: each carriage return becomes ", ", without a final one.
void ShowImageSettings(NavCBRecPtr cb, NavExportHandler* handler) {
    // An exporter that cannot describe its settings returns here, leaving the settings item as it
    // is.
    if (ComponentFunctionImplemented(handler->exporter, kGraphicsExportGetSettingsAsTextSelect) != 1) return;
    Handle lines = nullptr;
    if (GraphicsExportGetSettingsAsText(handler->exporter, &lines) != noErr || !lines) return;
    char text[256];
    size_t n = 0;
    const Size size = GetHandleSize(lines);
    // One byte is kept back for the terminator, so at most 255 characters are copied and longer
    // text is cut. A carriage return can add two characters, which is why the space has its own
    // check below.
    for (Size i = 0; i < size && n < sizeof text - 1; ++i) {
        const char c = (*lines)[i];
        if (c == '\r') {
            text[n++] = ',';
            if (n < sizeof text - 1) text[n++] = ' ';
        } else {
            text[n++] = c;
        }
    }
    text[n] = 0;
    // Text ending in a carriage return would end in ", ". "Quality: High\rDepth: 24\r" first
    // becomes "Quality: High, Depth: 24, " and is cut at the last comma.
    if (n >= 2 && text[n - 2] == ',' && text[n - 1] == ' ') text[n - 2] = 0;
    DisposeHandle(lines);
    ShowSettingsText(cb, text);
}

// Clearing the field makes a second call harmless. The format callbacks rely on this when they
// call it before the first exporter is open, and RunExportDialog when it closes whatever is left.
void CloseExporter(NavExportHandler* handler) {
    if (handler->exporter) CloseComponent(handler->exporter);
    handler->exporter = nullptr;
}

// A restrict list's pair matches on the subtype and, when it names one, the manufacturer.
bool Restricted(const NavExportParamBlock* block, const ComponentDescription& d) {
    // Without a list nothing is held back.
    if (!block || !block->restrictList || block->restrictCount < 1) return false;
    for (long i = 0; i < block->restrictCount; ++i) {
        // The list is flat and restrictCount counts pairs, not values: a count of 2 means four
        // values, with pair 1 at indexes 2 and 3.
        const OSType subtype = block->restrictList[2 * i], manufacturer = block->restrictList[2 * i + 1];
        // The list names what is allowed, so a match returns false and an exporter that matches no
        // pair is restricted. A manufacturer of 0 matches any manufacturer.
        if (subtype == d.componentSubType && (!manufacturer || manufacturer == d.componentManufacturer))
            return false;
    }
    return true;
}

// Gives 0 for a null track or one without media, so callers need not check first.
OSType TrackMediaType(Track track) {
    OSType type = 0;
    if (Media media = track ? GetTrackMedia(track) : nullptr)
        GetMediaHandlerDescription(media, &type, nullptr, nullptr);
    return type;
}

// A given track decides alone, even if other tracks of the movie have the type. Otherwise one
// matching track in the movie is enough. Track indexes start at 1.
bool InputHasMediaType(const MovieInput* input, OSType mediaType) {
    if (input->track) return TrackMediaType(input->track) == mediaType;
    if (!input->movie) return false;
    for (long i = 1; i <= GetMovieTrackCount(input->movie); ++i)
        if (TrackMediaType(GetMovieIndTrack(input->movie, i)) == mediaType) return true;
    return false;
}

bool Accepts(ComponentInstance instance, const ComponentDescription& d, const MovieInput* input,
             const NavExportParamBlock* block) {
    // A movie exporter's manufacturer code normally names the media type it takes. Exporters with
    // the flag below must be asked through an open instance instead. A type of 0 means no
    // particular media is needed, so the track check is skipped.
    OSType mediaType = d.componentManufacturer;
    if (d.componentFlags & movieExportMustGetSourceMediaType) {
        mediaType = 0;
        MovieExportGetSourceMediaType(instance, &mediaType);
    }
    if (mediaType && !InputHasMediaType(input, mediaType)) return false;
    const long flags = block ? block->flags : 0;
    // The component flag is only a claim, so the instance must also implement the call.
    if ((flags & kNavExportFromProceduresOnly) &&
        (!(d.componentFlags & canMovieExportFromProcedures) ||
         ComponentFunctionImplemented(instance, kMovieExportFromProceduresSelect) != 1))
        return false;
    // Validation applies to exporters that declare support for it; the others pass without it. An
    // error from the call counts as a refusal.
    if ((flags & kNavExportValidateMovie) && input->movie &&
        (d.componentFlags & canMovieExportValidateMovie)) {
        Boolean valid = false;
        if (MovieExportValidate(instance, input->movie, input->track, &valid) != noErr || !valid)
            return false;
    }
    return true;
}

// Works on upper-cased copies, so the records keep their names as displayed. A Pascal string has
// at most 255 characters, so each copy fits its buffer with the terminator.
int CompareNamesIgnoringCase(const void* a, const void* b) {
    char x[256], y[256];
    CopyP2CStr(static_cast<const ExporterInfo*>(a)->name, x);
    CopyP2CStr(static_cast<const ExporterInfo*>(b)->name, y);
    UpperCStr(x);
    UpperCStr(y);
    return std::strcmp(x, y);
}

// The dialog over a catalogue of exporters, shared by the movie and image forms.
OSErr RunExportDialog(ExporterInfoHandle records, NavExportHandler& handler, NavExportParamBlock* block) {
    // The records belong to this function from here on, and it disposes of them on both ways out.
    if (CountRecords(records) == 0) {
        if (records) DisposeHandle(reinterpret_cast<Handle>(records));
        return kNoExporters;
    }
    // The handler keeps raw pointers into this block, and the callbacks use them while the dialog
    // runs. The handle must stay locked until the dialog is over, or the memory manager could move
    // the records.
    HLock(reinterpret_cast<Handle>(records));
    handler.records = *records;
    handler.count = CountRecords(records);
    // The first record is the default; it stays selected if the block names no exporter or one
    // that is not in the catalogue.
    handler.selected = handler.records;
    for (long i = 0; block->exporter && i < handler.count; ++i)
        if (handler.records[i].component == block->exporter) handler.selected = &handler.records[i];
    handler.block = block;
    handler.refCon = block->refCon;

    NavDialogOptions options;
    NavGetDefaultDialogOptions(&options);
    // The standard type pop-up is turned off because the custom items bring their own format
    // pop-up.
    options.dialogOptionFlags = kNavNoTypePopup | kNavDontAutoTranslate;
    if (block->windowTitle) CopyPStr(block->windowTitle, options.windowTitle);
    if (block->defaultFileName) CopyPStr(block->defaultFileName, options.savedFileName);
    NavEventUPP eventProc = NewNavEventUPP(NavExportEventProc);
    NavReplyRecord reply;
    // The reply is disposed of below even when the dialog fails, so it must not hold stray values.
    std::memset(&reply, 0, sizeof reply);
    // A block may supply its own put-file function. It is called with the same arguments,
    // including the event procedure and the handler, and the custom items depend on both.
    NavPutFileProcPtr putFile = block->putFileProc ? block->putFileProc : NavPutFile;
    OSErr error = putFile(nullptr, &reply, &options, eventProc, 0, FOUR_CHAR_CODE("****"), &handler);
    const bool valid = error == noErr && reply.validRecord;
    if (valid && block->file) {
        FSSpec chosen;
        // The reply holds a list of descriptors whose first entry is the chosen file. It goes
        // through a local so that the caller's file changes only when the conversion succeeds.
        error = AEGetNthPtr(&reply.selection, 1, typeFSS, nullptr, nullptr, &chosen, sizeof chosen, nullptr);
        if (error == noErr) *block->file = chosen;
    }
    if (valid && error == noErr) {
        block->exporter = handler.exporter ? QTUtils_GetComponentFromInstance(handler.exporter) : nullptr;
        // The block owns its settings, so the old container goes before a new one is stored. The
        // format callback has already applied the old settings to the instance, so they are not
        // needed again.
        if (block->settings) QTDisposeAtomContainer(block->settings);
        block->settings = nullptr;
        // The format callback also tells the two forms apart: the movie one means a movie exporter
        // instance, any other a graphics exporter. A new movie-type format callback would have to
        // be added to this test.
        if (handler.exporter)
            error = handler.format == NavExportMovieHandlerFormat
                        ? OSErr(MovieExportGetSettingsAsAtomContainer(handler.exporter, &block->settings))
                        : OSErr(GraphicsExportGetSettingsAsAtomContainer(handler.exporter, &block->settings));
    }
    // A dialog dismissed without an error is reported as a cancel, so noErr tells callers that a
    // file was chosen.
    if (error == noErr && !valid) error = userCanceledErr;
    NavDisposeReply(&reply);
    // This must come after the settings have been read, because it closes the instance that holds
    // them.
    CloseExporter(&handler);
    HUnlock(reinterpret_cast<Handle>(records));
    QTUtils_DisposeExporterInfoHandle(records);
    DisposeNavEventUPP(eventProc);
    return error;
}

// Deletes the file, opens the exporter on the input and writes the file with the settings; a failed
// export deletes what it had begun.
OSErr ExportChosenFile(const GraphicInput* input, const FSSpec* file, Component component,
                       QTAtomContainer settings) {
    OSErr error = FSpDelete(file);
    // A file that was not there is no obstacle; any other failure stops the export before an
    // exporter is opened.
    if (error != noErr && error != fnfErr) return error;
    GraphicsExportComponent exporter = nullptr;
    error = OSErr(OpenAComponent(component, &exporter));
    if (error != noErr) return error;
    error = SetExporterInput(input, exporter);
    AliasHandle alias = nullptr;
    if (error == noErr) {
        // The file was just deleted, so fnfErr is expected here. The alias made along with it
        // still says where the exporter should create the file.
        error = QTNewAlias(file, &alias, true);
        if (error == fnfErr && alias) error = noErr;
    }
    if (error == noErr)
        error = OSErr(GraphicsExportSetOutputDataReference(exporter, reinterpret_cast<Handle>(alias),
                                                           FOUR_CHAR_CODE("alis")));
    if (error == noErr && settings)
        error = OSErr(GraphicsExportSetSettingsFromAtomContainer(exporter, settings));
    unsigned long written = 0;
    if (error == noErr) error = OSErr(GraphicsExportDoExport(exporter, &written));
    // This runs for a failure in any step since the exporter was opened. If no output exists yet
    // the deletion simply fails, and its result is ignored so the first error is the one returned.
    if (error != noErr) FSpDelete(file);
    if (alias) QTMLDisposeHandle(reinterpret_cast<Handle>(alias));
    CloseComponent(exporter);
    return error;
}

// Carries the arguments and the result of NavExportImageDialog through the single pointer that a
// main-thread callback receives. It borrows its pointers, so they must stay valid until the
// callback has run.
struct ExportImageRequest {
    const GraphicInput* input;
    ConstStr255Param defaultName;
    ConstStr255Param windowTitle;
    OSType* fileType;
    FSSpec* file;
    Handle* settings;
    OSErr result;
};

void _NavExportImageDialog(void* data) {
    auto* r = static_cast<ExportImageRequest*>(data);
    r->result =
        NavExportImageDialog(r->input, r->defaultName, r->windowTitle, r->fileType, r->file, r->settings);
}

} // namespace

ExporterInfoHandle BuildMovieExporterInfoHandle(const MovieInput* input, const NavExportParamBlock* block) {
    Handle h = NewHandle(0);
    // With no input the result is an empty handle rather than null; RunExportDialog answers both
    // with the same error.
    if (!h || !input) return reinterpret_cast<ExporterInfoHandle>(h);
    // Zero fields match anything, so the search visits the components of the movie export type
    // whatever their subtype or manufacturer.
    ComponentDescription looking = {MovieExportType, 0, 0, 0, 0};
    for (Component c = FindNextComponent(nullptr, &looking); c; c = FindNextComponent(c, &looking)) {
        ComponentDescription d;
        if (GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr) continue;
        // The base exporter, restricted ones and aliases of other components are dropped before
        // the cost of opening an instance.
        if (d.componentSubType == kBase || Restricted(block, d) || ResolveComponentAlias(c)) continue;
        ComponentInstance instance = nullptr;
        if (OpenAComponent(c, &instance) != noErr) continue;
        // The instance serves only these checks. The record keeps the component, and the format
        // callback opens a fresh instance when the user picks it.
        const bool accepted = Accepts(instance, d, input, block);
        CloseComponent(instance);
        if (!accepted) continue;
        ExporterInfo record;
        std::memset(&record, 0, sizeof record);
        record.component = c;
        record.flags = d.componentFlags;
        record.subtype = d.componentSubType;
        record.fileType = d.componentSubType;
        record.creator = FOUR_CHAR_CODE("TVOD");
        QTUtils_GetImportExportComponentName(&d, c, record.name);
        QTUtils_GetImportExportComponentMime(&d, c, record.mimeType);
        // If memory runs out the search ends, and the exporters gathered so far are still sorted
        // and offered.
        if (PtrAndHand(&record, h, sizeof record) != noErr) break;
    }
    const long count = long(GetHandleSize(h) / Size(sizeof(ExporterInfo)));
    if (count >= 2) {
        // qsort works on a raw pointer, so the block must not move while it runs.
        HLock(h);
        std::qsort(*h, size_t(count), sizeof(ExporterInfo), CompareNamesIgnoringCase);
        HUnlock(h);
    }
    return reinterpret_cast<ExporterInfoHandle>(h);
}

OSErr NavExportHandlerStart(NavCBRecPtr cb, NavExportHandler* handler) {
    static Handle sItems = nullptr; // a copy of the item list, kept once loaded
    if (!sItems) {
        const short saved = CurResFile();
        Handle resource = nullptr;
        // With the plug-in's own resource file open, only that file is searched, so another file's
        // item list with the same number cannot be picked up. The current resource file is put
        // back at once because it is shared state.
        if (FourD::fPackageResFile > 0) {
            UseResFile(FourD::fPackageResFile);
            resource = Get1Resource(FOUR_CHAR_CODE("DITL"), kNavExportItemsID);
            UseResFile(saved);
        } else {
            resource = GetResource(FOUR_CHAR_CODE("DITL"), kNavExportItemsID);
        }
        Handle copy = resource;
        // HandToHand replaces the handle with a duplicate, so the kept list does not depend on the
        // resource staying loaded. After a failure sItems stays null and the next dialog tries
        // again.
        if (copy && HandToHand(&copy) == noErr) sItems = copy;
    }
    if (!sItems || !cb || !handler) return noErr; // no custom items
    // The pop-up's control resource comes from the plug-in's file too.
    const short saved = CurResFile();
    if (FourD::fPackageResFile > 0) UseResFile(FourD::fPackageResFile);
    OSErr error = NavCustomControl(cb->context, kNavCtlAddControlList, sItems);
    UseResFile(saved);
    if (error != noErr) return error;
    DialogItemIndex first;
    if (!FirstItem(cb, &first)) return noErr;
    if (ControlRef popup = ItemControl(cb, first, kNavExportFormatItem)) {
        if (MenuRef menu = GetControlPopupMenuHandle(popup)) {
            // The menu is emptied first so that item n stands for record n - 1, which the event
            // procedure relies on when it reads the choice.
            while (CountMenuItems(menu) > 0)
                DeleteMenuItem(menu, 1);
            // This call adds the name as literal text; AppendMenu would treat characters such as
            // "/" or ";" as commands.
            for (long i = 0; i < handler->count; ++i)
                AppendMenuItemText(menu, handler->records[i].name);
        }
        SetControlMinimum(popup, 1);
        SetControlMaximum(popup, SInt16(handler->count));
        // The pointer difference is a zero-based index and the pop-up counts from 1: with
        // records[2] selected the value is 3.
        SetControlValue(popup, handler->selected ? SInt16(handler->selected - handler->records + 1) : 1);
    }
    if (ControlRef settings = ItemControl(cb, first, kNavExportSettingsItem)) {
        ControlFontStyleRec style;
        std::memset(&style, 0, sizeof style);
        style.flags = kControlUseFontMask | kControlUseSizeMask;
        style.font = kControlFontSmallSystemFont;
        style.size = kControlFontSmallSystemFont;
        SetControlFontStyle(settings, &style);
    }
    return noErr;
}

OSErr NavExportHandlerCustomize(NavCBRecPtr cb, NavExportHandler*) {
    if (!cb) return paramErr;
    Rect& r = cb->customRect;
    // No right or bottom edge has been set yet, so the full custom size is requested, measured
    // from the left and top edges given.
    if (r.right == 0 && r.bottom == 0) {
        r.right = SInt16(r.left + kCustomWidth);
        r.bottom = SInt16(r.top + kCustomHeight);
    } else {
        // An edge Navigation Services gave back again is what it can give: it stays.
        if (r.right < r.left + kCustomWidth && r.right != gLastTryWidth)
            r.right = SInt16(r.left + kCustomWidth);
        if (r.bottom < r.top + kCustomHeight && r.bottom != gLastTryHeight)
            r.bottom = SInt16(r.top + kCustomHeight);
    }
    // Despite their names these hold the right and bottom edges, not a width and a height. They
    // are globals, so they last from one call, and one dialog, to the next.
    gLastTryWidth = r.right;
    gLastTryHeight = r.bottom;
    return noErr;
}

// Runs once when the dialog starts and again for each click on the pop-up. The old instance is
// closed and the options button dimmed first, so an early return never leaves the button active
// for an exporter that is gone.
OSErr NavExportMovieHandlerFormat(NavCBRecPtr cb, NavExportHandler* handler) {
    if (!cb || !handler) return paramErr;
    CloseExporter(handler);
    EnableOptions(cb, false);
    if (!handler->selected) return noErr;
    OSErr error = OSErr(OpenAComponent(handler->selected->component, &handler->exporter));
    if (error != noErr) return error;
    // The block keeps its starting settings until the dialog ends. Changes made in the options
    // dialog live only in the instance, so picking a format again drops them and applies the
    // starting settings anew. The result is ignored, so settings this exporter refuses do not stop
    // the switch.
    if (handler->block && handler->block->settings)
        MovieExportSetSettingsFromAtomContainer(handler->exporter, handler->block->settings);
    // The button is enabled only when the exporter has a settings dialog to show.
    EnableOptions(cb, ComponentFunctionImplemented(handler->exporter, kMovieExportDoUserDialogSelect) == 1);
    OSType extension = 0;
    MovieExportGetFileNameExtension(handler->exporter, &extension);
    SetFileNameExtension(cb, extension);
    ShowMovieSettings(cb, handler);
    return noErr;
}

OSErr NavExportImageHandlerFormat(NavCBRecPtr cb, NavExportHandler* handler) {
    if (!cb || !handler) return paramErr;
    CloseExporter(handler);
    EnableOptions(cb, false);
    if (!handler->selected) return noErr;
    // Unlike the movie form this opens by subtype, not by the record's component, and a missing
    // exporter shows as null rather than as an error code.
    handler->exporter = OpenDefaultComponent(GraphicsExporterComponentType, handler->selected->subtype);
    if (!handler->exporter) return cantFindHandler;
    // The exporter gets its image before settings are applied or its dialog can be offered. If
    // this fails the instance stays in the handler, with the button dimmed, until the next format
    // change or the end of the dialog closes it.
    OSErr error = SetExporterInput(&handler->input.graphic, handler->exporter);
    if (error != noErr) return error;
    if (handler->block && handler->block->settings)
        GraphicsExportSetSettingsFromAtomContainer(handler->exporter, handler->block->settings);
    EnableOptions(cb,
                  ComponentFunctionImplemented(handler->exporter, kGraphicsExportRequestSettingsSelect) == 1);
    OSType extension = 0;
    GraphicsExportGetDefaultFileNameExtension(handler->exporter, &extension);
    SetFileNameExtension(cb, extension);
    ShowImageSettings(cb, handler);
    return noErr;
}

OSErr NavExportMovieHandlerOptions(NavCBRecPtr cb, NavExportHandler* handler) {
    if (!cb || !handler || !handler->exporter) return paramErr;
    const MovieInput& in = handler->input.movie;
    TimeValue duration = in.duration;
    // A duration of -1 means up to the end. For a movie 6000 units long and a start of 1500, the
    // export covers 4500. When a track is given, its length is used instead of the movie's.
    if (duration == -1)
        duration = (in.track ? GetTrackDuration(in.track) : GetMovieDuration(in.movie)) - in.start;
    Boolean canceled = false;
    OSErr error =
        OSErr(MovieExportDoUserDialog(handler->exporter, in.movie, in.track, in.start, duration, &canceled));
    // The exporter reports a cancel through the flag, not as an error, so it is turned into one
    // here. The text is refreshed either way.
    if (error == noErr && canceled) error = userCanceledErr;
    ShowMovieSettings(cb, handler);
    return error;
}

// Needs the instance that the image format callback left open, already holding its input. The text
// is refreshed whatever the result, so it shows what the instance now holds.
OSErr NavExportImageHandlerOptions(NavCBRecPtr cb, NavExportHandler* handler) {
    if (!cb || !handler || !handler->exporter) return paramErr;
    OSErr error = OSErr(GraphicsExportRequestSettings(handler->exporter, nullptr, nullptr));
    ShowImageSettings(cb, handler);
    return error;
}

void NavExportEventProc(NavEventCallbackMessage message, NavCBRecPtr cb, void* ud) {
    auto* handler = static_cast<NavExportHandler*>(ud);
    if (!cb || !handler) return;
    switch (message) {
    case kNavCBStart:
        // Start must come first: it adds the items that format then enables and fills. Their
        // results are not used, so the dialog carries on without the custom items if start fails.
        if (handler->start) handler->start(cb, handler);
        if (handler->format) handler->format(cb, handler);
        return;
    case kNavCBCustomize:
        if (handler->customize) handler->customize(cb, handler);
        return;
    case kNavCBEvent: {
        EventRecord* event = cb->eventData.eventDataParms.event;
        if (!event) return;
        // Apple events that arrive while the dialog is up are handed on to their handlers here.
        if (event->what == kHighLevelEvent) {
            AEProcessAppleEvent(event);
            return;
        }
        DialogItemIndex first;
        if (event->what != mouseDown || !FirstItem(cb, &first)) return;
        DialogItemIndex item = cb->eventData.itemHit;
        // Older versions do not report the item, so it is worked out from the click position.
        // GlobalToLocal uses the current port, so the dialog's port is set for the conversion and
        // the old one restored.
        if (NavLibraryVersion() < kNavReportsItemHit) {
            GrafPtr saved;
            GetPort(&saved);
            SetPortDialogPort(DialogOf(cb));
            Point local = event->where;
            GlobalToLocal(&local);
            SetPort(saved);
            // FindDialogItem counts from 0 and gives -1 for no item. Adding 1 yields normal item
            // numbers, and a miss becomes 0, which matches no custom item.
            item = DialogItemIndex(FindDialogItem(DialogOf(cb), local) + 1);
        }
        if (item == first + kNavExportFormatItem) {
            ControlRef popup = ItemControl(cb, first, kNavExportFormatItem);
            const long value = popup ? GetControlValue(popup) : 0;
            // The pop-up counts from 1, so value 3 selects records[2]. A value out of range
            // selects nothing, and the format callback then just closes the old exporter and dims
            // the options button.
            handler->selected =
                value >= 1 && value <= handler->count ? &handler->records[value - 1] : nullptr;
            if (handler->format) handler->format(cb, handler);
        } else if (item == first + kNavExportOptionsItem) {
            if (handler->options) handler->options(cb, handler);
        }
        return;
    }
    default:
        return;
    }
}

OSErr NavExportMovieParamBlockDialog(const MovieInput* input, NavExportParamBlock* block) {
    if (!block || !input || !input->movie) return paramErr;
    NavExportHandler handler;
    // A zeroed handler has a null exporter, so the first format callback has nothing to close. The
    // handler lives on this stack frame, which outlasts the dialog.
    std::memset(&handler, 0, sizeof handler);
    handler.input.movie = *input;
    handler.start = NavExportHandlerStart;
    handler.customize = NavExportHandlerCustomize;
    handler.format = NavExportMovieHandlerFormat;
    handler.options = NavExportMovieHandlerOptions;
    // The catalogue is passed straight on, and RunExportDialog takes over its disposal.
    return RunExportDialog(BuildMovieExporterInfoHandle(input, block), handler, block);
}

OSErr NavExportImageParamBlockDialog(const GraphicInput* input, NavExportParamBlock* block) {
    if (!block || !input) return paramErr;
    NavExportHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.input.graphic = *input;
    handler.start = NavExportHandlerStart;
    handler.customize = NavExportHandlerCustomize;
    handler.format = NavExportImageHandlerFormat;
    handler.options = NavExportImageHandlerOptions;
    // This list is a copy that RunExportDialog may dispose of. The restrict list and flags in the
    // block are not applied to it here, unlike in the movie form.
    return RunExportDialog(QTUtils_CopySortedGraphicExporterInfoHandle(), handler, block);
}

OSErr NavExportImageDialog(const GraphicInput* input, ConstStr255Param defaultName,
                           ConstStr255Param windowTitle, OSType* fileType, FSSpec* file, Handle* settings) {
    QTAtomContainer container = nullptr;
    OSErr error;
    // The dialog works on a copy of the caller's settings, because RunExportDialog disposes of the
    // container it is given. After a cancel or an error the caller's handle is unchanged.
    if (settings && *settings) {
        container = *settings;
        error = HandToHand(&container);
    } else {
        error = QTNewAtomContainer(&container);
    }
    if (error != noErr) return error;
    static const UInt8 kEmpty[1] = {0};
    FSSpec chosen;
    std::memset(&chosen, 0, sizeof chosen);
    NavExportParamBlock block;
    std::memset(&block, 0, sizeof block);
    block.windowTitle = windowTitle;
    block.defaultFileName = defaultName ? defaultName : kEmpty;
    block.file = &chosen;
    // A file type of 0 leaves the exporter null, so the first one in the list is selected.
    if (fileType && *fileType)
        block.exporter = QTUtils_GetComponent(GraphicsExporterComponentType, *fileType);
    block.settings = container;
    error = NavExportImageParamBlockDialog(input, &block);
    if (error == noErr) {
        if (fileType) *fileType = QTUtils_GetComponentSubType(block.exporter);
        if (file) *file = chosen;
        if (settings) {
            if (*settings) DisposeHandle(*settings);
            *settings = block.settings;
            // The container now belongs to the caller; clearing the field keeps the disposal below
            // from freeing it. That disposal handles a failed dialog and a caller that did not ask
            // for settings.
            block.settings = nullptr;
        }
    }
    if (block.settings) QTDisposeAtomContainer(block.settings);
    return error;
}

OSErr ThreadedNavExportImageDialog(const GraphicInput* input, ConstStr255Param defaultName,
                                   ConstStr255Param windowTitle, OSType* fileType, FSSpec* file,
                                   Handle* settings) {
    // Not run at all (the host refused) reads as a cancel.
    ExportImageRequest request = {input, defaultName, windowTitle, fileType, file, settings, userCanceledErr};
    // The request lives on this stack frame and its result is read right after the call, so the
    // call must not return while the callback is still pending.
    SInt32 error = FourD::ExecuteOnMainThreadV11(_NavExportImageDialog, &request);
    // An error from the host takes precedence over the dialog's result.
    return error != noErr ? OSErr(error) : request.result;
}

OSErr ExportImageViaNavParamBlockDialog(const GraphicInput* input, NavExportParamBlock* block) {
    // The file is required here because the dialog writes its choice there and the export reads it
    // back.
    if (!block || !block->file) return paramErr;
    OSErr error = NavExportImageParamBlockDialog(input, block);
    // The settings stay in the block after the export, whether or not it worked, and the caller
    // must dispose of them.
    if (error == noErr) error = ExportChosenFile(input, block->file, block->exporter, block->settings);
    return error;
}

OSErr NavGraphicsImportDoExportImageFileDialog(GraphicsImportComponent importer, const FSSpec* defaultFile,
                                               ConstStr255Param windowTitle, OSType* fileType, FSSpec* file,
                                               ScriptCode* script) {
    if (!importer) return paramErr;
    QTAtomContainer settings = nullptr;
    // The dialog starts from the importer's current export settings. The container belongs to this
    // function, moves into the block and is disposed of at the end.
    OSErr error = OSErr(GraphicsImportGetExportSettingsAsAtomContainer(importer, &settings));
    if (error != noErr) return error;
    static const UInt8 kEmpty[1] = {0};
    FSSpec chosen;
    std::memset(&chosen, 0, sizeof chosen);
    NavExportParamBlock block;
    std::memset(&block, 0, sizeof block);
    block.windowTitle = windowTitle;
    block.defaultFileName = defaultFile ? defaultFile->name : kEmpty;
    block.file = &chosen;
    if (fileType && *fileType)
        block.exporter = QTUtils_GetComponent(GraphicsExporterComponentType, *fileType);
    block.settings = settings;
    const GraphicInput input = {kGraphicInputImporter, importer, 0, nullptr, nullptr, nullptr};
    error = ExportImageViaNavParamBlockDialog(&input, &block);
    if (error == noErr) {
        // After a successful export the settings go back to the importer, so a later call starts
        // from them. A cancel or a failed export leaves the importer and the output arguments
        // unchanged.
        if (block.settings) GraphicsImportSetExportSettingsFromAtomContainer(importer, block.settings);
        if (fileType) *fileType = QTUtils_GetComponentSubType(block.exporter);
        if (file) *file = chosen;
        if (script) *script = -2;
    }
    if (block.settings) QTDisposeAtomContainer(block.settings);
    return error;
}
