@ECHO OFF
REM Stamp a log with the date and time, one log a day, and show the variables.
kronvar -Q -TS -F1 KRONENV.CMD
IF ERRORLEVEL 99 GOTO nodate
CALL KRONENV.CMD
ECHO %KVDATE% %KVHOUR%:%KVMINUTE%:%KVSECONDS% backup started >> backup-%KVYEAR%-%KVMONTH%-%KVDAY%.log
SET KV
GOTO :EOF
:nodate
ECHO kronvar could not write KRONENV.CMD
