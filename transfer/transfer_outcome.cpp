/*
 * Maps a job's status-text string ids to outcome states and back through one table, so a row's
 * status and its state agree; kNotRun has no table entry and uses its own text.
 */
#include "transfer/transfer_outcome.h"

#include "resources/resource_ids.h"

namespace {
const struct {
  UINT id;
  CTransferOutcome::State state;
} kStatuses[] = {
    {IDS_STATUS_CONNECTING, CTransferOutcome::State::kConnecting},
    {IDS_CONNECTED, CTransferOutcome::State::kConnected},
    {IDS_TRANSFERRING, CTransferOutcome::State::kTransferring},
    {IDS_DONE, CTransferOutcome::State::kDone},
    {IDS_ERROR, CTransferOutcome::State::kError},
    {IDS_CONNECT_ERROR, CTransferOutcome::State::kConnectError},
    {IDS_CANCELLED, CTransferOutcome::State::kCancelled},
};
}  // namespace

CTransferOutcome::State CTransferOutcome::StateOfStatus(UINT statusId) {
  for (const auto& s : kStatuses)
    if (s.id == statusId) return s.state;
  // Any id outside the table, including IDS_NOT_STARTED, gives kNotRun.
  return State::kNotRun;
}

UINT CTransferOutcome::StatusIdOf(State state) {
  if (state == State::kNotRun) return IDS_NOT_STARTED;
  for (const auto& s : kStatuses)
    if (s.state == state) return s.id;
  return 0;
}
