export * as N from "m" assert { type: "json" };
