interface string {}
