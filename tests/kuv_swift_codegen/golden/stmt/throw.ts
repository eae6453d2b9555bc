throw e;
throw new Error("x");
