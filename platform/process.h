#pragma once
// Starting other programs: found by DOS rules, run by content (a host
// executable natively, a DOS executable through the dosbox emulator), with
// the DOS state handed on and taken back; a screen program's command line
// with its output on the screen; and host programs started by a host tool.
// One header per concern, all of them here for the programs that start
// others.
#include "platform/command_output.h"
#include "platform/host_command.h"
#include "platform/program_lookup.h"
#include "platform/program_run.h"
