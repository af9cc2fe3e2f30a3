/** @file
 * mtlhost: keeps local copies of online material libraries up to date, for programs in any
 * language. Plain C; link libmtlhost.so or mtlhost.dll, or load it at run time.
 *
 *     mtlhost_options options = {.size = sizeof(options),
 *                                .remote_address = "https://materials.example/library",
 *                                .target_directory = "materials"};
 *     mtlhost_library* library = NULL;
 *     if (mtlhost_open(&options, &library, NULL) == MTLHOST_OK) {
 *       mtlhost_sync(library);
 *       mtlhost_close(library);
 *     }
 *
 * Texts are zero-terminated UTF-8 in both directions. What comes out is always valid:
 * bytes of a server that are not UTF-8 are replaced by U+FFFD. No text that comes out is
 * NULL.
 *
 * Ownership: whatever is passed in is copied and may be released at once, except `user`, which
 * is only passed on. What comes out belongs to the library object or to the event that it
 * comes from, except the error of mtlhost_open().
 *
 * Operations are mtlhost_check(), mtlhost_plan(), mtlhost_sync(), mtlhost_verify() and
 * mtlhost_repair(). They work on the calling thread, and return when they are done.
 *
 * Threads: any thread may use a library object, one at a time; other threads may call
 * mtlhost_cancel() meanwhile. Several objects may be used at once, each by a thread of its own.
 * If several share a target directory, in whichever processes, one can update it at a time.
 *
 * Processes: a library object belongs to the process that opened it. In a forked process,
 * operations fail at once, and mtlhost_close() leaves everything to the other process; a new
 * library object can be opened.
 *
 * Versions: records begin with their size, and grow only at the end, except mtlhost_amount,
 * which stays as it is. A record that the library filled may be smaller than the one here when
 * the library is older than this header: fields beyond its size do not exist. Functions,
 * constants and fields are added, never changed.
 *
 * @since 1.0, unless a declaration has a mark of its own. */
#ifndef MTLHOST_H
#define MTLHOST_H

#include <stddef.h>
#include <stdint.h>

/** @name The version of this header
 * The one that a program was compiled with; mtlhost_version() says which one it runs with.
 * @{ */
#define MTLHOST_VERSION_MAJOR 1 /**< Changes only with what breaks hosts. */
#define MTLHOST_VERSION_MINOR 0 /**< Rises when something is added. */
#define MTLHOST_VERSION_PATCH 0 /**< Rises with fixes. */
#define MTLHOST_VERSION "1.0.0" /**< "MAJOR.MINOR.PATCH" */
/** @} */

#if defined(_WIN32) && defined(MTLHOST_BUILD)
#define MTLHOST_API __declspec(dllexport)
#elif defined(_WIN32)
#define MTLHOST_API __declspec(dllimport)
#elif defined(__GNUC__)
#define MTLHOST_API __attribute__((visibility("default")))
#else
#define MTLHOST_API /**< Marks the functions that the library exports. */
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** A remote library and its local copy. */
typedef struct mtlhost_library mtlhost_library;

/** One failure of a chain. Each one was caused by the next. */
typedef struct mtlhost_error mtlhost_error;

/** What a function returns. */
enum {
  MTLHOST_OK = 0,               /**< Success. For a sync or repair, the copy is up to date. */
  MTLHOST_UPDATE_AVAILABLE = 1, /**< Of mtlhost_check() and mtlhost_plan() only. */
  MTLHOST_DIFFERENT = 2,        /**< Of mtlhost_verify() only. */
  MTLHOST_FAILED = -1,          /**< The error says why. */
  MTLHOST_CANCELLED = -2,       /**< By mtlhost_cancel() or by the callback. */
  MTLHOST_WRONG_USE = -3        /**< A null handle, or an operation is under way. Nothing was
                                     done, and the last operation's results stay available. */
};

/** What an event reports. Ignore kinds that you do not know. */
enum {
  MTLHOST_EVENT_STAGE = 1,    /**< The current step: "Creating download directory". */
  MTLHOST_EVENT_INFO = 2,     /**< Details that help when something goes wrong. */
  MTLHOST_EVENT_WARNING = 3,  /**< A problem that does not end the run by itself. */
  MTLHOST_EVENT_ERROR = 4,    /**< The failure that ends the operation; cancelling counts as one.
                                   An operation may fail without this event: see
                                   mtlhost_last_error(). */
  MTLHOST_EVENT_PROGRESS = 5, /**< Sent whenever its text, permille or megabytes change, and
                                  otherwise about ten times a second while anything is
                                  transferred. */
  MTLHOST_EVENT_PLANNED = 6,  /**< From the engine: what will be done, before any of it is done.
                                   Not sent if the copy is up to date. */
  MTLHOST_EVENT_FILE = 7,     /**< From the engine: a file of the copy was fetched, copied, removed
                                   or skipped. Fetched and copied files are put in place once
                                   all of them are there. */
  MTLHOST_EVENT_WAITING = 8   /**< With MTLHOST_WAIT: another run is at work on the copy. Sent
                                   repeatedly until that run has ended. */
};

/** A number of files, and the bytes in them. Never grows. */
typedef struct mtlhost_amount {
  int64_t files; /**< How many. */
  int64_t bytes; /**< In all of them. */
} mtlhost_amount;

/** What is done with a file of the copy, or what is wrong with it. Ignore kinds that you do not
 * know. */
enum {
  MTLHOST_FILE_FETCHED = 1,     /**< Its content comes from the library's server. */
  MTLHOST_FILE_COPIED = 2,      /**< Its content is copied from another file. */
  MTLHOST_FILE_WITHDRAWN = 3,   /**< The library no longer has it; it stays in the copy. */
  MTLHOST_FILE_REMOVED = 4,     /**< The library no longer has it; it is removed. */
  MTLHOST_FILE_SKIPPED = 5,     /**< Something else is in its place, and stays there. */
  MTLHOST_FILE_DAMAGED = 6,     /**< It has the listed size, but different content. */
  MTLHOST_FILE_MISSING = 7,     /**< It is listed, but there is no such file. */
  MTLHOST_FILE_EXTRA = 8,       /**< It is not listed. */
  MTLHOST_FILE_CHANGED = 9,     /**< Its size or content differs, and the library allows others to
                                     change the file. */
  MTLHOST_FILE_WRONG_SIZE = 10, /**< Its size is not the listed one. */
  MTLHOST_FILE_UNREADABLE = 11  /**< It, or a folder of that name, cannot be read. */
};

/** A file of the copy. */
typedef struct mtlhost_file {
  size_t size;        /**< Of the record that the library filled. */
  int32_t kind;       /**< MTLHOST_FILE_... */
  const char* path;   /**< Relative to the target directory. */
  int64_t bytes;      /**< In it; -1 when unknown. */
  const char* source; /**< COPIED: the file of the copy that has the content; "" if that file
                           is itself being fetched. FETCHED: for a library with several
                           addresses, the one that it came from, once it has arrived.
                           Otherwise "". */
  const char* reason; /**< SKIPPED: why, in words that follow the path. UNREADABLE: why, in
                           the system's words. Otherwise "". */
} mtlhost_file;

/** What an update would do. `files` are those that are not as they should be. */
typedef struct mtlhost_update_plan {
  size_t size;                      /**< Of the record that the library filled. */
  mtlhost_amount fetched;           /**< To fetch. Each content counts once, less what an earlier
                                         update has already fetched of it. */
  mtlhost_amount copied;            /**< To copy from other files. */
  mtlhost_amount replaced;          /**< Existing files, with their current sizes. */
  mtlhost_amount removed;           /**< Withdrawn files that are removed. */
  mtlhost_amount withdrawn;         /**< Those that stay. */
  mtlhost_amount unchanged;         /**< Files that are as they should be, or that must not be
                                         changed. */
  int64_t unknown_sizes;            /**< Files to fetch whose sizes are unknown, and so not
                                         included in the bytes. */
  int64_t space_needed;             /**< In bytes, before the old files are gone. */
  int64_t space_available;          /**< In bytes; -1 when unknown. */
  size_t file_count;                /**< The number of entries of the next field. */
  const mtlhost_file* const* files; /**< In the order of the list; then withdrawn files, then
                                         skipped ones. */
} mtlhost_update_plan;

/** Megabytes have 1,000,000 bytes and are rounded down. */
typedef struct mtlhost_event {
  size_t size;                /**< Of the record that the library filled: fields beyond it
                                   are not there. */
  int32_t kind;               /**< MTLHOST_EVENT_... */
  int32_t permille;           /**< PROGRESS: 0 to 1000, of the phase; -1 when unknown. */
  int64_t megabytes_done;     /**< PROGRESS: received in this phase. Otherwise -1. */
  int64_t megabytes_total;    /**< PROGRESS: to receive in this phase; -1 when unknown. */
  const char* text;           /**< The message; PROGRESS: the phase ("Downloading files");
                                   ERROR: the message of the newest failure; FILE: the path;
                                   PLANNED and WAITING: "". */
  const mtlhost_error* error; /**< ERROR, and WARNING that has a tag: the chain. Else NULL. */
  int64_t bytes_done;      /**< PROGRESS: like megabytes_done, exact to the byte. Otherwise -1. */
  int64_t bytes_total;     /**< PROGRESS: of this phase; -1 when unknown. */
  double bytes_per_second; /**< PROGRESS: over the last seconds; 0 when unknown. */
  double seconds_left;     /**< PROGRESS: until this phase is done, at that rate; -1 when
                                unknown. */
  const mtlhost_update_plan* plan; /**< PLANNED. Else NULL. */
  const mtlhost_file* file;        /**< FILE. Else NULL. */
  int64_t process;                 /**< WAITING: the process of the other run; 0 when unknown.
                                        Otherwise 0. */
} mtlhost_event;

/** Called with each event of an operation. Everything it receives is valid during the call. Return
 * 0 to continue, anything else to cancel.
 *
 * Called on the thread that runs the operation, and on a thread of the library, but never two
 * at a time for one library object. It may call mtlhost_cancel() and the functions for errors,
 * and nothing else with the same library object. */
typedef int32_t (*mtlhost_callback)(const mtlhost_event* event, void* user);

/** Which proxy to use. */
enum {
  MTLHOST_PROXY_SYSTEM = 1,   /**< As the user's system settings say; 0 means the same. */
  MTLHOST_PROXY_EXPLICIT = 2, /**< The one in proxy_address. */
  MTLHOST_PROXY_NONE = 3      /**< None: connect directly. */
};

/** How a copy is brought up to date: any combination of these. */
enum {
  MTLHOST_USE_MODULE = 1,     /**< Use the module, even if module_file is not set. */
  MTLHOST_FULL = 2,           /**< Fetch all that the list selects, whatever the copy has. */
  MTLHOST_PRUNE = 4,          /**< Remove the files that the library has withdrawn. */
  MTLHOST_PRUNE_MOST = 8,     /**< The same, even if they are more than half of the copy. */
  MTLHOST_WAIT = 16,          /**< Wait for another run on the copy, instead of failing at once. */
  MTLHOST_ALLOW_EXPIRED = 32, /**< With keys: accept an expired release, with a warning. */
  MTLHOST_FORGET_KEYS = 64    /**< Forget what the copy has seen with keys: it may then be updated
                                   without keys, with other keys, to a library of another name,
                                   or to an older release. For the module too. */
};

/** What a host may do about a failure. */
enum {
  MTLHOST_FAILURE_NONE = 0,        /**< It did not fail. */
  MTLHOST_FAILURE_OTHER = 1,       /**< Any other failure, and most failures of the module. */
  MTLHOST_FAILURE_USAGE = 2,       /**< What the host asked for cannot be done. */
  MTLHOST_FAILURE_NETWORK = 3,     /**< The network or the server: worth trying later. */
  MTLHOST_FAILURE_DISK = 4,        /**< The local disk or folder. */
  MTLHOST_FAILURE_CONTENT = 5,     /**< Something is not what was published. */
  MTLHOST_FAILURE_LIMIT = 6,       /**< A limit would be exceeded. */
  MTLHOST_FAILURE_ANOTHER_RUN = 7, /**< Another run is at work on the copy. */
  MTLHOST_FAILURE_MEMORY = 8,      /**< Not enough memory. */
  MTLHOST_FAILURE_UNTRUSTED = 9    /**< Something is not what the library's publisher signed. */
};

/** What a failure is about. Treat those that you do not know as MTLHOST_KIND_OTHER. */
enum {
  MTLHOST_KIND_OTHER = 0,       /**< None of the others. */
  MTLHOST_KIND_SETTINGS = 1,    /**< What the host asked for cannot be done. */
  MTLHOST_KIND_ADDRESS = 2,     /**< The library's address cannot be used. */
  MTLHOST_KIND_NAME = 3,        /**< The name of the server could not be resolved. */
  MTLHOST_KIND_CONNECTION = 4,  /**< The server could not be reached, or the connection broke or
                                     stalled. */
  MTLHOST_KIND_CERTIFICATE = 5, /**< The server could not prove its identity. */
  MTLHOST_KIND_PROXY = 6,       /**< The proxy could not be used or reached, or refused. */
  MTLHOST_KIND_ANSWER = 7,      /**< The server's answer was not what was requested. */
  MTLHOST_KIND_CONTENT = 8,     /**< Something is not what was published. */
  MTLHOST_KIND_UNTRUSTED = 9,   /**< Something is not what the library's publisher signed. */
  MTLHOST_KIND_DISK = 10,       /**< The local disk or folder. */
  MTLHOST_KIND_PERMISSION = 11, /**< No permission to read or write something there. */
  MTLHOST_KIND_BUSY = 12,       /**< Another run is at work on the copy. */
  MTLHOST_KIND_LIMIT = 13,      /**< A limit would be exceeded. */
  MTLHOST_KIND_CANCELLED = 14,  /**< By the host or its user. */
  MTLHOST_KIND_MODULE = 15,     /**< The module, or something it needs, cannot be found or used. */
  MTLHOST_KIND_MEMORY = 16      /**< Not enough memory. */
};

/** What an operation did. With the module, only the fields marked as such are known. */
typedef struct mtlhost_result {
  size_t size;                            /**< Of the record that the library filled. */
  int32_t failure;                        /**< MTLHOST_FAILURE_... From the module too. */
  int32_t is_changed;                     /**< 1 if any file was put in place or removed, else 0;
                                               a failed operation may have got that far. From the
                                               module too. */
  const char* stamp;                      /**< The library's stamp, as far as it was fetched. */
  mtlhost_amount fetched;                 /**< From the server. From the module too. */
  mtlhost_amount copied;                  /**< From other files of the copy. */
  mtlhost_amount removed;                 /**< Withdrawn files that were removed. */
  mtlhost_amount withdrawn;               /**< Those that stayed. */
  mtlhost_amount unchanged;               /**< Files that stayed as they were. */
  mtlhost_amount compared;                /**< Files that mtlhost_verify() has read. */
  int64_t received_bytes;                 /**< In total: stamp, list and files. From the module
                                               too. */
  int64_t commit_microseconds;            /**< From just before the first file was put in place
                                               until just after the last. */
  size_t changed_count;                   /**< The number of entries of the next field. */
  const char* const* changed_paths;       /**< Files that were put in place, relative to the
                                               target directory: hosts should reload them. */
  size_t removed_count;                   /**< The number of entries of the next field. */
  const char* const* removed_paths;       /**< Files that were removed. */
  size_t difference_count;                /**< The number of entries of the next field. */
  const mtlhost_file* const* differences; /**< What mtlhost_verify() found. */
} mtlhost_result;

/** Set all of it to zero, set the size, then fill in what you need. NULL and "" mean the same. */
typedef struct mtlhost_options {
  size_t size;                  /**< sizeof(mtlhost_options). Fields beyond it count as zero;
                                     fields that this version does not know are ignored. */
  const char* module_file;      /**< The module to use in place of the engine. None: the engine,
                                     or with MTLHOST_USE_MODULE the module beside this library
                                     or, if there is none, the one that the system's loader
                                     finds. */
  const char* remote_address;   /**< "https://..."; none: the library's default address.
                                     Slashes at its end are ignored. */
  const char* target_directory; /**< Folder of the local copy; created if missing. Required. */
  const char* sub_path;         /**< Sub-path of the library: letters, digits, "-._~/". */
  int32_t proxy_mode;           /**< MTLHOST_PROXY_... */
  const char* proxy_address; /**< "proxy.example:3128", an HTTP proxy. One that cannot be used is a
                                  failure: nothing is sent without it. */
  mtlhost_callback callback; /**< May be NULL. */
  void* user;                /**< Passed to the callback. */
  uint32_t flags;            /**< MTLHOST_USE_MODULE and so on. */
  int32_t tries;             /**< For a request that may succeed later, including the first
                                  one: 101 at most; 0 for 5. This and all that follow are for the
                                  engine. */
  int64_t bytes_per_second;  /**< Limit for receiving; 0 for none. */
  int64_t largest_file;      /**< In bytes: a larger file is a failure. 0 for no limit. */
  int64_t largest_total;     /**< In bytes: receiving more in total is a failure. 0 for no limit. */
  int64_t max_seconds;       /**< An operation that takes longer fails. 0 for no limit. */
  size_t key_count;          /**< The number of entries of the next field. */
  const char* const* keys;   /**< Public keys in minisign's format: the 56 characters of one
                                  ("RWQ..."), the text of its file, or the name of its file. Usually
                                  the publisher's key and one or more that will succeed it; any of
                                  them may have signed. With keys, nothing takes effect that is not
                                  signed with one of them, nor any release older than what the copy
                                  has seen: the operation fails with MTLHOST_FAILURE_UNTRUSTED and
                                  leaves the copy as it was. A copy that was once updated with keys
                                  is not updated without them. NULL: signatures are not checked. */
  const char* library_name;  /**< The name that the publisher has given to the library. None: the
                                  name of the release that the copy was first brought to with keys,
                                  and no other name from then on. */
  size_t mirror_count;       /**< The number of entries of the next field. */
  const char* const* mirrors; /**< Other addresses of the same library, which serve the same as
                                 `remote_address`. If one does not answer, lags, or lacks something
                                 that was published, another one is asked. With keys, the order is
                                 random for each operation, and the library's list may add
                                 addresses; without keys, the first one that answers decides what
                                 the library contains. NULL: none. */
  const char* ca_file;        /**< A file (PEM) with the certificates of the trusted authorities,
                                   in place of those of the system. */
  const char* proxy_user;     /**< User name for the proxy, sent to whichever proxy is used (Basic).
                                   None: user name and password are those in the proxy's address,
                                   "http://USER:PASSWORD@HOST:PORT". */
  const char* proxy_password; /**< Appears in no message. */
  size_t field_count;         /**< The number of entries of the next field. */
  const char* const* fields;  /**< Each "NAME: VALUE", sent with every request to the server of
                                   `remote_address`, over https only: with an http address they are
                                   a failure. Values appear in no message. */
  const char* query;          /**< Appended after '?' to the URL of each of these requests. Appears
                                   in no message. */
  const char* user_agent;     /**< None: "mtllib/VERSION". */
  int32_t connect_seconds;    /**< Limit for connecting; 0 for 30. */
  int32_t stall_seconds;      /**< Limit for the time without a byte; 0 for 60. */
} mtlhost_options;

/** Prepares the engine, or loads the module and starts its networking; nothing is transferred
 * or written yet. When that works, returns MTLHOST_OK and stores the new object in
 * `*library`. Otherwise returns MTLHOST_FAILED, or MTLHOST_WRONG_USE when an argument, the
 * target directory, a key, a mirror, a request field or the count of any is missing or a number is
 * negative, stores NULL there, and in `*error` the reason, which the caller must release with
 * mtlhost_free_error(). `error` may be NULL. */
MTLHOST_API int32_t mtlhost_open(const mtlhost_options* options, mtlhost_library** library,
                                 mtlhost_error** error);

/** Releases everything. NULL is ignored. Not while an operation is under way. */
MTLHOST_API void mtlhost_close(mtlhost_library* library);

/** Checks whether the remote library has changed, without writing anything: MTLHOST_OK if
 * not, MTLHOST_UPDATE_AVAILABLE, MTLHOST_FAILED, MTLHOST_CANCELLED or MTLHOST_WRONG_USE. */
MTLHOST_API int32_t mtlhost_check(mtlhost_library* library);

/** Finds out what mtlhost_sync() would do, without writing anything: MTLHOST_OK if that is
 * nothing, MTLHOST_UPDATE_AVAILABLE, MTLHOST_FAILED, MTLHOST_CANCELLED or MTLHOST_WRONG_USE. Of
 * the engine only: with the module it fails with MTLHOST_FAILURE_USAGE. */
MTLHOST_API int32_t mtlhost_plan(mtlhost_library* library);

/** Brings the local copy up to date: MTLHOST_OK when it is or was brought up to date,
 * MTLHOST_FAILED, MTLHOST_CANCELLED or MTLHOST_WRONG_USE. A sync that failed or was cancelled
 * leaves the copy marked as old: the engine's next one continues from there, the module's starts
 * over. */
MTLHOST_API int32_t mtlhost_sync(mtlhost_library* library);

/** Compares the copy with the list that the last sync followed, without a network: MTLHOST_OK,
 * MTLHOST_DIFFERENT, MTLHOST_FAILED, MTLHOST_CANCELLED or MTLHOST_WRONG_USE. Of the engine only,
 * like mtlhost_plan(). */
MTLHOST_API int32_t mtlhost_verify(mtlhost_library* library);

/** Like mtlhost_sync(), but regardless of the stamps and reading every file: fetches what is
 * wrong, and nothing else. Of the engine only, like mtlhost_plan(). */
MTLHOST_API int32_t mtlhost_repair(mtlhost_library* library);

/** Ends the running operation within 200 ms or, if there is none, the next one before it begins,
 * so a call that comes a moment too early is not lost. The request is used up by the operation that
 * it ends, and by one that finishes before it notices. Any thread may call this, including the
 * callback. NULL is ignored. */
MTLHOST_API void mtlhost_cancel(mtlhost_library* library);

/** 1 if a sync or repair of the copy in this folder was interrupted, else 0. The engine's next one
 * continues from there, whatever the stamp of the copy says. */
MTLHOST_API int32_t mtlhost_is_unfinished(const char* target_directory);

/** What the last operation did, even if it failed or was cancelled; before the first one, zeros.
 * NULL only for NULL. Not while one is running. Valid until the next one ends or the library
 * object is closed. */
MTLHOST_API const mtlhost_result* mtlhost_last_result(const mtlhost_library* library);

/** What the last operation found out if it was mtlhost_plan(); after a failure, what was known by
 * then. Otherwise NULL. Valid as long as the last result. */
MTLHOST_API const mtlhost_update_plan* mtlhost_last_plan(const mtlhost_library* library);

/** Why the last operation failed or was cancelled; NULL when it was not. Not while one is
 * under way. Valid as long as the last result. */
MTLHOST_API const mtlhost_error* mtlhost_last_error(const mtlhost_library* library);

/** The function that reported the failure, such as "DownloaderImpl::saveFile"; "mtlhost" for
 * failures of this library itself; "" if unknown. This and the functions below accept NULL, and
 * then return "" or 0. */
MTLHOST_API const char* mtlhost_error_tag(const mtlhost_error* error);

/** A system error code (Win32 numbering on every platform), or -1 if there is none. */
MTLHOST_API int32_t mtlhost_error_code(const mtlhost_error* error);

/** What happened; "" if there is nothing to say. */
MTLHOST_API const char* mtlhost_error_message(const mtlhost_error* error);

/** With the engine, why a connection failed: a CONNECTION_ERROR_... of
 * <mtllib/transfer_progress.h>; otherwise 0. */
MTLHOST_API int32_t mtlhost_error_connection_reason(const mtlhost_error* error);

/** With the engine, the HTTP status of an answer that was refused; otherwise 0. */
MTLHOST_API int32_t mtlhost_error_http_status(const mtlhost_error* error);

/** What the failure is about, MTLHOST_KIND_... This and the next three are set in the first error
 * of a chain, which explains the chain as a whole, and empty in the others. */
MTLHOST_API int32_t mtlhost_error_kind(const mtlhost_error* error);

/** The URL, the file or folder with its full name, or the proxy that the failure is about; the
 * library's address if nothing more specific is known, and "" if mtlhost_open() was used wrongly.
 * Without passwords. It may contain names that a server chose: mtlhost_printable() makes it safe to
 * show. */
MTLHOST_API const char* mtlhost_error_about(const mtlhost_error* error);

/** What happened, in a sentence for users that is safe to show. */
MTLHOST_API const char* mtlhost_error_sentence(const mtlhost_error* error);

/** What to do about it, in a sentence or two that are safe to show; "" if there is nothing to
 * say. */
MTLHOST_API const char* mtlhost_error_hint(const mtlhost_error* error);

/** The cause, which belongs to the same owner; NULL at the end of the chain. */
MTLHOST_API const mtlhost_error* mtlhost_error_next(const mtlhost_error* error);

/** Releases the chain that mtlhost_open() stored. NULL is ignored. */
MTLHOST_API void mtlhost_free_error(mtlhost_error* error);

/** Writes `text` to `buffer`, which has `size` bytes, as one line that is fit for a terminal, a
 * log or a dialogue: line breaks and tabs become blanks, and bytes that are not UTF-8, give a
 * terminal commands or change the direction of the text around them are written as `\xHH`.
 * Events and errors hold names that a server chose. The line is cut between two characters
 * where it does not fit, and ends in a zero unless `size` is 0. Returns the bytes that the
 * whole line needs, the zero included. */
MTLHOST_API size_t mtlhost_printable(const char* text, char* buffer, size_t size);

/** Bytes from a size as users write it: "500", "64k", "10M" or "2G", by powers of 1000. -1
 * for other texts, NULL, and sizes that do not fit. */
MTLHOST_API int64_t mtlhost_parse_size(const char* text);

/** Seconds from a duration as users write it: "90", "90s", "30m" or "2h". -1 for other texts, NULL,
 * and more than a year. */
MTLHOST_API int64_t mtlhost_parse_duration(const char* text);

/** The version of this library, at run time: "MAJOR.MINOR.PATCH", like MTLHOST_VERSION. */
MTLHOST_API const char* mtlhost_version(void);

#ifdef __cplusplus
}
#endif

#endif /* MTLHOST_H */
