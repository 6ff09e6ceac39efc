@echo off
karvoexe ÿ%1
cont
