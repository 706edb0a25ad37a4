@ECHO OFF
REM Adds a line to backup-YYYY-MM-DD.log beside this file, from any current
REM folder: kronvar.exe stands beside this file, its script goes to TEMP.
SETLOCAL
SET "SCRIPT=%TEMP%\%~n0-kv.cmd"
"%~dp0kronvar.exe" -Q -F1 -TS "%SCRIPT%" >NUL
IF ERRORLEVEL 9009 GOTO notfound
IF ERRORLEVEL 99 GOTO notwritten
CALL "%SCRIPT%"
SET TODAY=%KVDATE:~6,4%-%KVDATE:~0,2%-%KVDATE:~3,2%
ECHO %TODAY% %KVHOUR%:%KVMINUTE%:%KVSECONDS% backup started>>"%~dp0backup-%TODAY%.log"
ECHO Logged to backup-%TODAY%.log
SET KV
EXIT /B 0
:notfound
ECHO kronvar.exe is not beside %~nx0 (errorlevel 9009)
EXIT /B 9009
:notwritten
ECHO kronvar could not write "%SCRIPT%" (errorlevel 99)
EXIT /B 99
