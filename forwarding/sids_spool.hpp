#pragma once
// The spool of one SiDS server is its journal of the outbox (outbox_journal.hpp): a form is a
// line of it, its file is named after the server's URL (SpoolPath, sids_forwarder.hpp) and its
// lock file is sids-spool.lock, as spools written by earlier versions are.

#include "forwarding/outbox_journal.hpp"

namespace forwarding {

using SidsSpool = OutboxJournal;
using SpoolLock = OutboxLock;

}  // namespace forwarding
