/** The fake program's device-code sign-in: a code per start and a scripted sequence of poll answers. */
import type { AccountStatus, DeviceCode } from '../data/account/types';
import type { FamilyHandler } from './fakeProgram';

export interface SignInScript {
  /** The answer of account_sign_in_start; every start numbers its deviceCode anew. */
  code: DeviceCode;
  /** Poll answers in order: "pending", "approved", "expired", or "!code" for a rejection; then "pending". */
  polls: string[];
  /** The account status once a poll has answered "approved". */
  approvedAccount: AccountStatus;
  starts: number;
}

export function defaultSignInScript(): SignInScript {
  return {
    code: {
      deviceCode: 'device-code',
      userCode: 'WXYZ-2345',
      verifyUrl: 'lumenhaven.app/device',
      verifyUrlComplete: 'https://lumenhaven.app/device?code=WXYZ-2345',
      interval: 5,
      expiresIn: 600,
    },
    polls: [],
    approvedAccount: {
      signedIn: true,
      steamId: '76561197960287930',
      deviceName: 'test-machine',
      features: [],
      enabledFeatures: [],
      channel: 'beta',
    },
    starts: 0,
  };
}

type State = { signIn: SignInScript; account: AccountStatus };

export const signInHandlers: Record<string, FamilyHandler<State>> = {
  account_sign_in_start(_a, s) {
    s.signIn.starts += 1;
    return { ...s.signIn.code, deviceCode: `${s.signIn.code.deviceCode}-${s.signIn.starts}` };
  },
  account_sign_in_poll(_a, s) {
    const next = s.signIn.polls.shift() ?? 'pending';
    if (next.startsWith('!')) throw next.slice(1);
    if (next === 'approved') {
      s.account = structuredClone(s.signIn.approvedAccount);
      this.emit('account-changed');
    }
    return { status: next };
  },
};
