// The yes/no question inside the operation block.
#pragma once

enum ConfirmResult { ConfirmYes = 0, ConfirmNo = 1, ConfirmCancel = 2 };

ConfirmResult ConfirmDialog(int anchor, int language);
