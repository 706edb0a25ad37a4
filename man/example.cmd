@ECHO OFF
REM Adds a line to backup-YYYY-MM-DD.log beside this file, from any current
REM folder: kronvar.exe stands beside this file, its script goes to TEMP.
SETLOCAL
SET "SCRIPT=%TEMP%\%~n0-kv.cmd"
REM An old script must not stand in for this run's, which -? would not write;
REM a folder of that name is left for kronvar to refuse, as DEL would empty it.
IF NOT EXIST "%SCRIPT%\*" DEL "%SCRIPT%" 2>NUL
"%~dp0kronvar.exe" -Q -I -TS "%SCRIPT%" >NUL
IF ERRORLEVEL 9009 GOTO notfound
IF ERRORLEVEL 99 GOTO notwritten
IF NOT EXIST "%SCRIPT%" GOTO notwritten
CALL "%SCRIPT%"
ECHO %KVISODATE% %KVISOTIME% backup started>>"%~dp0backup-%KVISODATE%.log"
ECHO Logged to backup-%KVISODATE%.log
SET KV
EXIT /B 0
:notfound
ECHO kronvar.exe is not beside %~nx0 (errorlevel 9009)
EXIT /B 9009
:notwritten
ECHO kronvar could not write "%SCRIPT%" (errorlevel %ERRORLEVEL%)
EXIT /B 99
