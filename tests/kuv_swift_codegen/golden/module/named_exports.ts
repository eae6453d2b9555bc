const a = 1, b = 2, d = 3;
export { a, b as c };
export {};
export { a, d, };
export * as N from "m";
export * from "m";
export { a as default } from "m";
