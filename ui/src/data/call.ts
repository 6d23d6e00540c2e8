/** The page's typed command call: arguments checked against commands.json, the reply typed by name. */
import { invokeCommand, type ArgList, type CommandName } from '../platform/commands';
import type { CommandReplies } from './replies';

export type ReplyOf<N extends CommandName> = N extends keyof CommandReplies ? CommandReplies[N] : unknown;

/** Runs a command; rejects with the program's code text (or the framework's refusal text). */
export function call<N extends CommandName>(name: N, ...args: ArgList<N>): Promise<ReplyOf<N>> {
  return invokeCommand(name, ...args) as Promise<ReplyOf<N>>;
}
