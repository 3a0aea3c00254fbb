// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The engine's C interface: the seven functions Ravelstone calls, the configuration
 * record and the status values. The library that exports them is installed under the
 * engine's file name "DBE32.DLL". */
#ifndef RAVELSTONE_DBE32_H
#define RAVELSTONE_DBE32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DBE_EXPORT __attribute__((visibility("default")))

typedef uint16_t DBIResult;
typedef void *hDBICur;
typedef void *hDBICfg;
typedef void *pDBIEnv;

/* The only interface version this engine speaks. */
#define DBI_INTERFACE_VERSION 500

/* Open modes and configuration modes of DbiOpenCfgInfoList. */
#define DBI_OPEN_READWRITE 0
#define DBI_OPEN_READONLY 1
#define DBI_CFG_PERSISTENT 0
#define DBI_NO_LOCK 0

/* Sizes of the configuration record's text fields, terminating NUL included. */
#define DBI_CFG_NAME_SIZE 32
#define DBI_CFG_DESC_SIZE 128
#define DBI_CFG_VALUE_SIZE 128
#define DBI_MAX_PATH_SIZE 256

/* One configuration entry: 292 bytes, name at offset 0, value at offset 162. */
typedef struct CFGDesc {
  char szNodeName[DBI_CFG_NAME_SIZE];    /* entry name, NUL-terminated            */
  char szDescription[DBI_CFG_DESC_SIZE]; /* what the entry is for                 */
  uint16_t iDataType;                    /* DBI_CFG_TYPE_*                        */
  char szValue[DBI_CFG_VALUE_SIZE];      /* value text, NUL-terminated            */
  uint16_t bHasSubnodes;                 /* 1 when the entry is itself a node     */
} CFGDesc;

#define DBI_CFG_TYPE_TEXT 1
#define DBI_CFG_TYPE_NODE 2

#ifdef __cplusplus
static_assert(sizeof(CFGDesc) == 292, "configuration record is 292 bytes");
static_assert(__builtin_offsetof(CFGDesc, szValue) == 162, "value field at offset 162");
#else
_Static_assert(sizeof(CFGDesc) == 292, "configuration record is 292 bytes");
_Static_assert(__builtin_offsetof(CFGDesc, szValue) == 162, "value field at offset 162");
#endif

/* Sessions. A process's engine session runs from its first DbiInitFn to its last DbiExit
 * (starts are counted). Every change the session makes (DbiModifyRecord) is kept in the
 * process, and the session's readings see them; at the last DbiExit they are sent together
 * to the store's one writer, which stores them in one durable transaction, or none of them:
 *   - not when the process ends before its last DbiExit;
 *   - not when one of the session's DbiModifyRecord calls failed, whatever its status:
 *     the session's later changes are then refused with that same status, and the last
 *     DbiExit returns it too and sends nothing;
 *   - not when a value the session changed was changed by another session after this one
 *     read it (STORE_CHANGED): a change never overwrites a value its sender did not see;
 *   - not when the writer refuses them (STORE_READONLY: the caller may not change the
 *     configuration; SERVICE_UNREACHABLE: no writer could be reached) or the commit fails
 *     (STORE_BUSY, STORE_IO, STORE_DAMAGED, ...), which the last DbiExit returns.
 * A value set back to what the session read changes nothing and is not sent. The last
 * DbiExit stops the engine whatever it returns.
 *
 * The store's one writer is the configuration service on the system bus, which learns the
 * caller's user from the kernel and asks polkit whether it may change the configuration;
 * where the caller's user owns the store's folder (a local tree), or no service can be
 * reached and the caller is root, the process writes the store itself with the same code.
 * Nobody else can open the store's files.
 *
 * Every process reads the store's published copy, which the writer replaces after each
 * commit before it answers, without any lock: no reading ever waits on a writer. A cursor
 * opened while the session has no other cursor reads the copy published last. Each
 * cursor's entries come from one copy, read a page of 128 entries at a time. Every page
 * read is checked against its number and checksum: damage, a page cut short or a page moved
 * gives STORE_DAMAGED, never a value, and a change never builds on a damaged page.
 *
 * History. A session that leaves at least one value other than it was records, in its
 * own transaction, one history entry, read back through the read-only node \HISTORY\
 * (a modify there is refused with READONLY_CURSOR): one node per session, newest first,
 * named by its id; \HISTORY\<id>\ holds TIME (UTC), UID, USER, PROGRAM, LOSTLOGLINES,
 * PID and one node per changed value, \HISTORY\<id>\<n>\, holding NODE, ENTRY, OLD and
 * NEW. UID and PID are the caller's, as the kernel gave them to the bus; only the writer
 * writes the history. The store keeps the most recent HISTORYSIZE sessions (a dword of the
 * machine registry, 1000 when missing). Each such session also sends one line to the system
 * log; a line not taken is counted in LOSTLOGLINES and never fails the session. */

/* Statuses. 0 is success, DBIERR_EOF ends a cursor's entries; every other value is a
 * failure. The 0x3Exx statuses are this engine's own.
 *
 * Which function returns what:
 *   DbiInitFn           BAD_VERSION, STORE_NO_REGISTRY (also for a registry file that
 *                       cannot be parsed), STORE_FOREIGN_FILE (the store, its journal,
 *                       its lock, the published copy or its folder is a link, not a regular
 *                       file, has more than one name, or has another owner than the store's
 *                       folder or a mode that lets others write it), STORE_UNREADABLE (also
 *                       when the store is missing and cannot be created, e.g. its folder
 *                       is missing), STORE_DAMAGED, STORE_BUSY (the writer held by another
 *                       writer too long while the store and its copy were made),
 *                       SERVICE_UNREACHABLE (no copy yet, and nobody to make it), STORE_IO
 *                       (creating the default store failed, or a journal left beside a
 *                       missing store could not be set aside), NO_MEMORY
 *   DbiExit             NOT_INITIALIZED; on the last stop, the session's failure (see
 *                       Sessions above): STORE_CHANGED, STORE_READONLY,
 *                       SERVICE_UNREACHABLE, STORE_BUSY, STORE_IO, STORE_DAMAGED,
 *                       NO_CURRENT_RECORD (an entry changed is gone), NO_MEMORY
 *   DbiOpenCfgInfoList  NOT_INITIALIZED, INVALID_PARAM (null pointer, open mode other than
 *                       DBI_OPEN_READWRITE/DBI_OPEN_READONLY, configuration mode other than
 *                       DBI_CFG_PERSISTENT, path without a NUL within DBI_MAX_PATH_SIZE),
 *                       NODE_NOT_FOUND, STORE_DAMAGED (also an entry whose text does not
 *                       fit its record field, and a node whose entries its two indexes
 *                       and its table do not hold alike), STORE_UNREADABLE, STORE_BUSY,
 *                       NO_MEMORY
 *   DbiSetToBegin       INVALID_HANDLE; for a node longer than one page, as
 *                       DbiGetNextRecord
 *   DbiGetNextRecord    INVALID_HANDLE, INVALID_PARAM (null record buffer), EOF; reading
 *                       a node's next page: STORE_DAMAGED, STORE_UNREADABLE,
 *                       NO_MEMORY
 *   DbiModifyRecord     INVALID_HANDLE, INVALID_PARAM (null buffer, value field without a
 *                       NUL), READONLY_CURSOR, NO_CURRENT_RECORD, NOT_A_VALUE, NO_MEMORY;
 *                       after a failed change of the same session, that change's status
 *   DbiCloseCursor      INVALID_PARAM (null pointer), INVALID_HANDLE
 * Every function returns INTERNAL for a failure inside the engine that none of the
 * above describes.
 * A cursor handle stops being valid at DbiCloseCursor and at the last DbiExit. */
#define DBIERR_NONE 0x0000
#define DBIERR_EOF 0x2202
#define DBIERR_NO_MEMORY 0x2501         /* memory ran out                            */
#define DBIERR_STORE_NO_REGISTRY 0x3E01 /* machine registry or CONFIGFILE01 missing */
#define DBIERR_STORE_UNREADABLE 0x3E02  /* store cannot be opened or read            */
#define DBIERR_STORE_DAMAGED 0x3E03     /* store is not a valid configuration store  */
#define DBIERR_STORE_READONLY 0x3E04    /* store cannot be written                   */
#define DBIERR_STORE_BUSY 0x3E05        /* another process held the lock too long    */
#define DBIERR_NODE_NOT_FOUND 0x3E06    /* node path empty or names no node          */
#define DBIERR_INVALID_HANDLE 0x3E07    /* cursor handle not open                    */
#define DBIERR_NOT_INITIALIZED 0x3E08   /* call before DbiInitFn succeeded           */
#define DBIERR_BAD_VERSION 0x3E09       /* DbiInitFn asked for another version       */
#define DBIERR_NO_CURRENT_RECORD 0x3E0A /* modify before a fetch, or after the end   */
#define DBIERR_INVALID_PARAM 0x3E0B     /* null pointer, bad mode, unterminated text */
#define DBIERR_STORE_IO 0x3E0C          /* the store could not be written durably    */
#define DBIERR_READONLY_CURSOR 0x3E0D   /* modify on a cursor opened read-only       */
#define DBIERR_NOT_A_VALUE 0x3E0E       /* modify of an entry that is a node         */
/* A file at one of the store's names is not the engine's own: a link, not a regular
 * file, more than one name, or another owner, group or mode. */
#define DBIERR_STORE_FOREIGN_FILE 0x3E0F
/* A value the session changed was changed by another session after this one read it; the
 * whole session is refused and nothing of it stored. The history names who changed it. */
#define DBIERR_STORE_CHANGED 0x3E10
/* The configuration service that applies every change cannot be reached, and this process
 * may not apply the change itself. */
#define DBIERR_SERVICE_UNREACHABLE 0x3E11
/* An unexpected failure inside the engine library. */
#define DBIERR_INTERNAL 0x3EFF

DBE_EXPORT DBIResult DbiInitFn(uint16_t iVer, pDBIEnv pEnv);
DBE_EXPORT DBIResult DbiExit(void);
DBE_EXPORT DBIResult DbiOpenCfgInfoList(hDBICfg hCfg, int32_t eOpenMode, int32_t eConfigMode,
                                        const char *pszCfgPath, hDBICur *phCur);
DBE_EXPORT DBIResult DbiSetToBegin(hDBICur hCursor);
DBE_EXPORT DBIResult DbiGetNextRecord(hDBICur hCursor, int32_t eLock, void *pRecBuff,
                                      void *precProps);
DBE_EXPORT DBIResult DbiModifyRecord(hDBICur hCursor, void *pRecBuf, int32_t bFreeLock);
DBE_EXPORT DBIResult DbiCloseCursor(hDBICur *phCursor);

/* Function-pointer types, for callers that look the functions up by name. */
typedef DBIResult (*DbiInitFn_t)(uint16_t, pDBIEnv);
typedef DBIResult (*DbiExit_t)(void);
typedef DBIResult (*DbiOpenCfgInfoList_t)(hDBICfg, int32_t, int32_t, const char *, hDBICur *);
typedef DBIResult (*DbiSetToBegin_t)(hDBICur);
typedef DBIResult (*DbiGetNextRecord_t)(hDBICur, int32_t, void *, void *);
typedef DBIResult (*DbiModifyRecord_t)(hDBICur, void *, int32_t);
typedef DBIResult (*DbiCloseCursor_t)(hDBICur *);

#ifdef __cplusplus
}
#endif

#endif
