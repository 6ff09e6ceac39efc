@echo off
cd C:\ZZT
zzt
cd C:\KARVO
karvo
