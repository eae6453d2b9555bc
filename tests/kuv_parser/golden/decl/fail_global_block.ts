global { }
