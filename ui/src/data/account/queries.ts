/** The identities of the Account section: the Steam Web API key, the Steam user and the product account. */
import { queryOptions, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import type { ApiKeyResult } from './types';
import { call } from '../call';
import { subscribe } from '../../platform/ipc';
import { NEVER_STALE } from '../client';
import { useCallMutation } from '../mutation';
import { keys } from '../keys';

export const accountStatusOptions = queryOptions({
  queryKey: keys.accountStatus,
  queryFn: () => call('account_status'),
  staleTime: NEVER_STALE,
});

export function useAccountStatusQuery() {
  return useQuery(accountStatusOptions);
}

/** False while the account status loads and after it failed. */
export function useHasAccountFeature(name: string): boolean {
  const { data } = useAccountStatusQuery();
  return data?.enabledFeatures.includes(name) ?? false;
}

/** While mounted, every "account-changed" event re-reads the account status. */
export function useAccountChangeWatch(): void {
  const client = useQueryClient();
  useEffect(
    () => subscribe('account-changed', () => void client.invalidateQueries({ queryKey: keys.accountStatus })),
    [client],
  );
}

export function useStartAccountSignIn() {
  return useCallMutation(() => call('account_sign_in_start'));
}

export function useSignOutAccount() {
  return useCallMutation(() => call('account_sign_out'), { staleEitherWay: [keys.accountStatus] });
}

export const apiKeyStatusOptions = queryOptions({
  queryKey: keys.apiKeyStatus,
  queryFn: () => call('api_key_status'),
  staleTime: NEVER_STALE,
});

export function useApiKeyStatusQuery() {
  return useQuery(apiKeyStatusOptions);
}

export const currentUserOptions = queryOptions({
  queryKey: keys.currentUser,
  queryFn: () => call('auth_get_current_user'),
  staleTime: NEVER_STALE,
});

export function useCurrentUserQuery() {
  return useQuery(currentUserOptions);
}

export function useSaveApiKey() {
  return useCallMutation((key: string) => call('api_key_set', { key }), {
    stale: (result: ApiKeyResult) => (result.valid ? [keys.apiKeyStatus] : []),
  });
}

export function useStartSteamSignIn() {
  return useCallMutation(() => call('auth_sign_in_start'));
}

export function useSignOutSteam() {
  return useCallMutation((forgetApiKey: boolean) => call('auth_sign_out', { forgetApiKey }), {
    stale: [keys.apiKeyStatus, keys.currentUser],
  });
}

/** One look at the device-code sign-in: approved, pending or expired. */
export const pollAccountSignIn = () => call('account_sign_in_poll');
