cls
@echo Thank you for using KARVO!
