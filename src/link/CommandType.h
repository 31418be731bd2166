#pragma once

// The kind of a command frame: an inquiry ("^P") or a setting ("^S").
enum TCommandType { ctPoll = 0, ctSet = 1 };
