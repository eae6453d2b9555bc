throw e;
throw Error("x");
