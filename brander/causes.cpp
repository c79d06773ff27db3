// The brander's failures in plain words, the file layer's facts among them.
#include "brander/causes.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "host/file/filelock.h"
#include "settings/slots.h"

namespace km5brand::causes {
namespace {

using Fault = host::FileResult::Fault;
using Op = host::FileResult::Op;

// A shortened text has 80 + 3 + 32 = 115 bytes, below the limit of 120, so cutting always makes it
// shorter. Keep head, dots and tail within the maximum when changing any of them.
constexpr std::size_t kShownMax = 120, kShownHead = 80, kShownTail = 32;

// The message is copied into a string at once, because strerror may reuse its buffer at the next
// call.
std::string error_text(int error) { return std::strerror(error); }

// "a FIFO" and the like: what a file that is not a regular file is.
std::string kind_of(mode_t type) {
  if (S_ISDIR(type)) return "a directory";
  if (S_ISFIFO(type)) return "a FIFO";
  if (S_ISSOCK(type)) return "a socket";
  // Character and block devices share one wording. A type that none of the tests here name gets
  // the general phrase below.
  if (S_ISCHR(type) || S_ISBLK(type)) return "a device";
  return "not a regular file";
}

// Names the system call for the journal failures in file_failure, which calls this for the three
// journal operations listed. The default gives the other values of Op a result too.
const char* step_of(Op op) {
  switch (op) {
    case Op::kJournalWrite: return "write";
    case Op::kJournalSync: return "fsync";
    case Op::kJournalClose: return "close";
    default: return "write";
  }
}

// Words a failed resolve or open by its errno. The common causes get a sentence that tells the
// user what to do or what stood in the way; any other errno is given in the system's own words.
std::string opening(const std::string& f, const host::FileResult& r, bool branding) {
  const std::string purpose = branding ? " for branding" : " for reading";
  const std::string verb = branding ? "cannot brand " : "cannot read ";
  switch (r.error) {
    case ENOENT:
    // ENOTDIR means that a part of the path before the last is not a directory, so for the user
    // the name leads to no file, just as with ENOENT.
    case ENOTDIR:
      return "cannot open " + f + purpose + ": no such file; check the name";
    case EACCES:
      return "cannot open " + f + " for reading: permission denied";
    case ENXIO:  // a socket, or a device without its driver
      return verb + f + ": it is a socket or device, not a regular file";
    case ELOOP:
      return verb + f + ": its name was replaced by a symbolic link while it was being opened";
    default:
      return "cannot open " + f + purpose + ": " + error_text(r.error);
  }
}

// The change in place or by a copy, and what it left.
std::string writing(const std::string& f, const host::FileResult& r) {
  // The operation tells which route the write took: these six belong to the branded copy, any
  // other is worded as a change in place.
  const bool copy = r.op == Op::kCopyCreate || r.op == Op::kCopy || r.op == Op::kCopyMetadata ||
                    r.op == Op::kCopySync || r.op == Op::kCopyClose || r.op == Op::kRename;
  // Tested before the operation and errno are looked at, since a replaced file is explained by the
  // fault alone, whichever step noticed it.
  if (r.fault == Fault::kReplaced) {
    return "writing " + f + " failed: it was replaced while being branded; the file is unchanged";
  }
  // Here the copy already stands under the file's name and only its mode, owner or attributes are
  // in doubt. This must come before the next test, whose sentence promises an unchanged file.
  if (copy && !r.unchanged) {
    return "putting the mode and attributes on the branded copy of " + f + " failed (" +
           error_text(r.error) +
           "); the file holds the new values but may lack its mode, "
           "owner or attributes";
  }
  if (copy) {
    // EFBIG gets its own hint because freeing disk space would not help against a file-size limit.
    // For other errors the hint is only a question, after the system's own text.
    return "writing the branded copy of " + f + " failed (" + error_text(r.error) +
           (r.error == EFBIG ? "; the file is larger than the file-size limit allows"
                             : "; disk full, or no room or permission in its directory?") +
           "); the file is unchanged";
  }
  std::string what = "writing " + f + " in place failed (" + error_text(r.error) + ")";
  // With the journal kept, the file may be partly changed, so the text must not call it unchanged.
  // It points to the next run instead, as opening the file finishes a pending journal first.
  if (r.journal_kept) {
    return what + "; the journal beside it completes the change at the next brand, show or query";
  }
  return what + "; the file is unchanged";
}

}  // namespace

// Lengths are counted in bytes. A name of 200 bytes gives its first 80, three dots and its last
// 32; one of exactly 120 is returned whole. The tail's start cannot underflow, because only texts
// longer than 120 get that far.
std::string shown(std::string_view text) {
  if (text.size() <= kShownMax) return std::string(text);
  return std::string(text.substr(0, kShownHead)) + "..." +
         std::string(text.substr(text.size() - kShownTail));
}

// The order matters: an empty file has no header to judge, so size comes first. Next comes a file
// announcing neither format, and what remains announced one whose header does not fit the file.
std::string not_executable(std::string_view file, std::uint64_t size, Format announced) {
  const std::string f = shown(file);
  if (size == 0) return f + " is empty, not an executable";
  if (announced == Format::kNone) return f + " is not a DOS or ELF executable";
  return f + " is cut short or damaged: its " + format_name(announced) +
         " header does not fit the file";
}

std::string no_buffer() { return "not enough memory for the brander's work buffer"; }

std::string read_failed(std::string_view file) {
  return "reading " + shown(file) + " failed; check the disk and try again (the file is "
         "unchanged)";
}

std::string no_marker(std::string_view file) {
  return "no settings block in " + shown(file) + ": it was not built with the Kalimor "
         "library";
}

// The text starts as the name of the section table and is then built into a full phrase. For
// kOutsideFile that start is dropped, as the block's own section is at fault there and not the
// table.
std::string damaged_sections(std::string_view file, Format format, const SectionLookup& lookup) {
  std::string what = std::string(format_name(format)) + " section table";
  switch (lookup.status) {
    case SectionLookup::kTableOutside: what = "its " + what + " does not fit the file"; break;
    case SectionLookup::kOutsideFile:
      what = "its " + std::string(kBlockSection) + " section does not fit the file";
      break;
    default: what = "its " + what + " cannot be read as one"; break;
  }
  return shown(file) + " is cut short or damaged: " + what;
}

// Every answer opens with the same finding, no settings block, and the lookup's status supplies
// the reason. Statuses without a case of their own fall to the last sentence, about the section's
// contents.
std::string no_block_section(std::string_view file, const SectionLookup& lookup) {
  const std::string head = "no settings block in " + shown(file) + ": ";
  const std::string section = std::string(kBlockSection) + " section";
  switch (lookup.status) {
    case SectionLookup::kMissing:
      return head + "it has no " + section + ", so it was not built with the Kalimor library";
    case SectionLookup::kDuplicate: return head + "it has more than one " + section;
    // An ELF section can have a size and still hold no bytes in the file, as .bss does, so there
    // would be nothing to read or write.
    case SectionLookup::kNoFileBytes: return head + "its " + section + " takes no room in the file";
    // Both sizes are told: a section of 600 bytes gives "holds 600 bytes, not 628".
    case SectionLookup::kWrongSize:
      return head + "its " + section + " holds " + std::to_string(lookup.size) + " bytes, not " +
             std::to_string(km5::kBlockSize);
    // The loader maps segments, not sections, so a block outside them could be changed in the file
    // without any effect on the running program.
    case SectionLookup::kNotLoaded:
      return head + "its " + section +
             " lies outside every loaded segment of the file, so the "
             "program never reads it";
    default: return head + "its " + section + " holds something else";
  }
}

// Quotes the identifier the caller gave, but not the one stored in the file, so the message does
// not reveal the right one.
std::string wrong_identifier(std::string_view identifier, std::string_view file) {
  return "the brand identifier '" + shown(identifier) + "' does not match the first user "
         "keyword stored in " + shown(file);
}

// Both read_stored and brand give this before they open anything, so the file has not been
// touched.
std::string callers_rights(std::string_view file) {
  return "cannot open " + shown(file) +
         ": this program runs with privileges of its own and could not lay them down to act for "
         "the user who started it";
}

std::string bad_arguments() { return "the brander was called with wrong arguments"; }

// Works in two stages. A fault the file layer recognised has its own sentence and returns from the
// first switch; kSystem leaves it, and the second switch words the failure from the operation and
// errno. The name is the one the user asked for, while r.path is the other file involved, such as
// the journal.
std::string file_failure(const host::FileResult& r, std::string_view name, bool branding) {
  const std::string f = shown(name);
  const std::string j = shown(r.path);
  const std::string verb = branding ? "cannot brand " : "cannot read ";
  switch (r.fault) {
    case Fault::kNone:
      return "";
    case Fault::kNoSuchFile:
      return "cannot open " + f + (branding ? " for branding" : " for reading") +
             ": no such file; check the name";
    case Fault::kNotRegular:
      return verb + f + ": it is " + kind_of(r.file_type) +
             (S_ISDIR(r.file_type) ? ", not an executable" : ", not a regular file");
    case Fault::kLockHeld: {
      // The cast cuts to whole seconds, so a wait of 300 ms becomes 0 and is shown as 1 s, while
      // 2500 ms is shown as 2 s.
      auto seconds = std::chrono::duration_cast<std::chrono::seconds>(host::lock_wait()).count();
      return verb + f + ": another process is branding it and has held its lock for " +
             std::to_string(seconds > 0 ? seconds : 1) + " s; nothing was " +
             (branding ? "written" : "read") + ", try again";
    }
    case Fault::kKeepsChanging:
      return verb + f + ": it was replaced again and again while waiting for its lock";
    case Fault::kReadOnlyFs:
      return "cannot brand " + f + ": it is on a read-only file system; nothing was written";
    case Fault::kImmutable:
      return "cannot brand " + f + ": it is marked immutable (chattr -i removes the mark); "
             "nothing was written";
    case Fault::kAppendOnly:
      return "cannot brand " + f + ": it is marked append-only (chattr -a removes the mark); "
             "nothing was written";
    case Fault::kReadOnly:
      // The advice to use chmod is given only when the user may change the mode; otherwise it
      // would send them to a command that fails.
      if (!r.mode_changeable) {
        return "cannot brand " + f + ": it is read-only, and its mode is not yours to change; "
               "nothing was written";
      }
      return "cannot brand " + f + ": it is read-only; make it writable (chmod u+w) and try again";
    case Fault::kDirectoryClosed:
      return "cannot brand " + f + ": its directory does not take new files (the journal or the "
             "branded copy is written beside it); check the directory's permissions";
    case Fault::kTimesNotOwner:
      return "cannot keep the date and time of " + f + ": only its owner may set them; brand it "
             "as its owner, or let the time change";
    case Fault::kJournalForeign:
      return "the journal " + j + " beside " + f + " describes a change of another file, or of "
             "other bytes, or was written by another user; it was left alone (remove it when no "
             "brand of that file is pending)";
    case Fault::kJournalUnreadable:
      return "cannot read the journal " + j + " beside " + f + ": " + error_text(r.error);
    case Fault::kJournalStuck:
      return "cannot remove the unfinished journal " + j + ": " + error_text(r.error);
    case Fault::kOutside:
      return "the change lies outside " + f;
    case Fault::kShortRead:
      return "reading " + f + " failed; the file is unchanged";
    // The operation need not be looked at: writing tests for this fault before anything else.
    case Fault::kReplaced:
      return writing(f, r);
    // Handed on so that the sentence exists once. It cannot loop, as output_failure never calls
    // back here.
    case Fault::kTargetIsFile:
      return output_failure(r, name);
    case Fault::kForeignLink:
      return verb + f + ": it is a symbolic link that another user put in a shared folder, and is "
             "not followed; name the file it leads to instead";
    case Fault::kSystem:
      break;
  }
  switch (r.op) {
    case Op::kResolve:
    case Op::kOpen:
      return opening(f, r, branding);
    case Op::kStat:
      return verb + f + ": " + error_text(r.error);
    case Op::kLock:
      return "cannot lock " + f + ": " + error_text(r.error);
    case Op::kRead:
      return "reading " + f + " failed; the file is unchanged";
    case Op::kTimes:
      return "setting the times of " + f + " failed (" + error_text(r.error) +
             "); the file is unchanged";
    case Op::kJournalCreate:
      return "cannot create the journal beside " + f + ": " + error_text(r.error) +
             "; the file is unchanged";
    case Op::kJournalWrite:
    case Op::kJournalSync:
    case Op::kJournalClose:
      return "writing the journal beside " + f + " failed (" + step_of(r.op) + ": " +
             error_text(r.error) + "); the file is unchanged";
    // What is left are the writing steps, in place or by a copy, and writing tells the two apart.
    default:
      return writing(f, r);
  }
}

// Used by write_back in place of file_failure's words when an output name was given, for a dry run
// too. Here name is the program that was read and r.path the output, so each sentence can say that
// the program itself is unchanged.
std::string output_failure(const host::FileResult& r, std::string_view name) {
  const std::string f = shown(name), t = shown(r.path);
  if (r.fault == Fault::kTargetIsFile) return t + " is " + f + " itself; brand it in place instead";
  if (r.fault == Fault::kNotRegular) {
    return t + " is " + kind_of(r.file_type) + ", not a regular file, and is not replaced; " + f +
           " is unchanged";
  }
  // In this function the unchanged flag speaks of the output: its bytes are in place and only the
  // mode is missing. The general sentence below would wrongly say that the output is as it was.
  if (!r.unchanged) {
    return "putting the mode on " + t + " failed (" + error_text(r.error) + "); " + t +
           " holds the branded program without its mode, and " + f + " is unchanged";
  }
  return "writing " + t + " failed (" + error_text(r.error) + "); " + f + " is unchanged and " + t +
         " as it was";
}

std::string ownership_note(const host::FileResult& r, std::string_view name) {
  // An empty note means there is nothing to tell; from_file stores the result as it is after every
  // success.
  if (!r.owner_changed && !r.group_changed) return "";
  const std::string f = shown(name);
  // The owner must have changed here, since the test above already returned when neither had.
  if (!r.group_changed) return "the branded copy of " + f + " is owned by you now; its group is kept";
  return "the branded copy of " + f + " is owned by you and your group now";
}

// Words a journal problem that did not stop the run: read_stored gives it as a note, and brand as
// a warning once the brand has succeeded. The two faults below therefore end with the journal
// being left alone, unlike their sentences in file_failure, which explain a refusal.
std::string journal_left_alone(const host::FileResult& r, std::string_view name) {
  const std::string f = shown(name), j = shown(r.path);
  switch (r.fault) {
    case Fault::kJournalUnreadable:
      return "cannot read the journal " + j + " beside " + f + " (" + error_text(r.error) +
             "); it was left alone";
    case Fault::kJournalStuck:
      return "cannot remove the unfinished journal " + j + " (" + error_text(r.error) +
             "); it was left alone";
    default:
      return file_failure(r, name, false);
  }
}

}  // namespace km5brand::causes
