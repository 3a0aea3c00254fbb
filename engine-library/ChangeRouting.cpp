// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ChangeRouting.h"

#include <unistd.h>

#include "ChangeHistory.h"
#include "EngineFailure.h"
#include "ServiceClient.h"
#include "StoreFiles.h"
#include "StoreWriter.h"

namespace enginelib {
namespace {

// Where no service answers, root may still write: nobody else can stand in its way.
void fallBackOrRefuse() {
  // Returning means that the caller goes on to write the store itself; for any other effective
  // user the exception ends the call.
  if (::geteuid() != 0) throw EngineFailure(DBIERR_SERVICE_UNREACHABLE);
}

void succeedOrThrow(DBIResult status) {
  if (status != DBIERR_NONE) throw EngineFailure(status);
}

}  // namespace

void providePublishedCopy(const std::string &storePath) {
  if (!ownsStoreFolder(storePath)) {
    if (const auto answer = askServiceToPublish(storePath)) return succeedOrThrow(answer->status);
    fallBackOrRefuse();
  }
  // Constructing the writer is the whole job here; nothing further is asked of it.
  const StoreWriter writer(storePath);
}

std::int64_t commitChanges(const std::string &storePath, const std::string &registryPath,
                           const ChangeRequest &changes) {
  if (!ownsStoreFolder(storePath)) {
    // Only a missing answer leads to the fallback. An answer with an error status throws, so
    // changes the service refused are not tried again locally.
    if (const auto answer = askServiceToApply(storePath, changes, thisProgramName())) {
      succeedOrThrow(answer->status);
      return answer->session;
    }
    fallBackOrRefuse();
  }
  StoreWriter writer(storePath);
  // The registry's bound is read only when this process writes; the request to the service carries
  // none.
  return writer.apply(changes, thisProcessAuthor(), historyBound(registryPath));
}

}  // namespace enginelib
