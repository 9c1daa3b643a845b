ECHO OFF
REM A sample QDINIT.BAT, run by the BBS after each call. The door's line
REM reads from NUL so that after a failure it ends at once instead of
REM waiting for a key; its report goes to TOLVA.LOG.
Tolva <NUL >>TOLVA.LOG
IF ERRORLEVEL 1 ECHO TOLVA failed >>TOLVA.LOG
