@echo off
echo Karvo was not exited properly. Push Q
echo to exit it.

